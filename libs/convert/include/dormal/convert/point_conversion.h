#pragma once
// The conversion of one point: zone resolution, projection, grid-coverage test, datum
// chain, output zone, warnings. Never throws; the result says what happened.

#include <cmath>
#include <cstdint>
#include <vector>

#include "dormal/convert/selection.h"
#include "dormal/geodesy/systems.h"
#include "dormal/grid/datum_transform.h"
#include "dormal/grid/grid_portion.h"
#include "dormal/grid/portion_set.h"
#include "dormal/grid/zone_limits.h"

namespace dormal {

struct ConversionContext {
    SelectionState sel;
    bool heights = false;                 // Check1 "Trasforma le quote"
    const GridPortion* portion = nullptr; // loaded portion, or null
    const ZoneLimits* limits = nullptr;   // its limits, or null
    // A working set of portions, or null. When given it takes the place of portion/limits
    // for converting: each point uses the first portion of the set that accepts it.
    // portion/limits then name the set's first portion (kind, epochs, global geoid).
    const PortionSet* set = nullptr;
    // Batch runs: the ROMA40 geographic longitudes of the data (input) or of the results
    // (output) are counted from Greenwich (EPSG 4265) instead of from Monte Mario.
    bool inputLonFromGreenwich = false;
    bool outputLonFromGreenwich = false;
};

// Values as typed or read: geographic kind gives gg.ppssdddd (ROMA40 longitudes from
// Monte Mario), plane kind North and East in metres; height in metres.
struct PointInput {
    double first = 0;
    double second = 0;
    double height = 0;
};

enum class PointStatus : std::int16_t {
    Converted,
    OutsideGrid,     // grid-coverage test failed, or the interpolation reached beyond the nodes
    NorthOutOfRange, // single point only, the range checks
    EastOutOfRange,
    LatOutOfRange,
    LonOutOfRange,
    HeightOutOfRange,
    Failed // no finite result, or a zone the system does not have
};

// Which typed field a failed check points at.
enum class FieldRef : std::int16_t { None, First /*Text3*/, Second /*Text5*/, Height /*Text7*/ };

struct PointResult {
    PointStatus status = PointStatus::Converted;
    // Output as shown/written: geographic output gives gg.ppssdddd (degreesToSexagesimal; ROMA40 from
    // Monte Mario), plane output North and East with false easting.
    double outFirst = 0;
    double outSecond = 0;
    // The point on the output datum as the chain gives it: latitude and longitude in decimal
    // degrees, the longitude from Greenwich whatever the system. Geographic results that are
    // not a report (GIS layers) take these: outFirst/outSecond carry the seconds at 59.99995.
    double outLatDeg = 0;
    double outLonDeg = 0;
    bool hasHeight = false; // heights on and the chain produced one
    double outHeight = 0;
    Zone naturalZone = Zone::Auto; // the zone the point lies in (Auto: not worked out)
    Zone inZoneUsed = Zone::Auto;  // plane input: the zone the point was read in
    Zone outZoneUsed = Zone::Auto; // plane output: the zone the point was projected into
    const char* zoneText = "";   // plane output: "Ovest", "Est", "32", "33", "34", "Italia"
    bool otherZoneInput = false; // plane input in a zone that is not the point's own
    bool zoneMismatch = false;   // projected into a zone that is not the point's own
    std::vector<ZeroCornerEvent> zeroCorners;
    int portionIndex = -1; // with a working set: the portion that converted the point
};

// The values of one point read from a data file or a layer that cannot be a point on the
// Earth: a latitude beyond 90 degrees, a longitude beyond 180 (gg.ppssdddd as read; ROMA40
// from Monte Mario), a plane position whose inverse projection leaves those, a height beyond
// 100 km when heights are converted. Minutes or seconds of 60 and more read as ever. Every
// reader asks this of every point: the usual values pass by a few comparisons, only values
// near or past the limits are worked out.
enum class ValueFault : std::int16_t { None, First, Second, Height };

class PointValueCheck {
public:
    PointValueCheck(RefSystem system, CoordKind kind, Zone zone, bool heights);
    // A check that finds nothing: values given as read.
    PointValueCheck();

    // The first value of the point that cannot be (None: all can).
    ValueFault fault(const PointInput& in) const {
        const bool sure = std::fabs(in.first) <= sureFirst_ && in.second >= sureSecondLow_ &&
                          in.second <= sureSecondHigh_ && (!heights_ || std::fabs(in.height) <= kMaxHeight);
        return sure ? ValueFault::None : exactFault(in);
    }

    static constexpr double kMaxHeight = 100000; // metres

private:
    ValueFault exactFault(const PointInput& in) const;

    bool enabled_ = true;
    RefSystem system_ = RefSystem::Etrf2000;
    CoordKind kind_ = CoordKind::Geographic;
    Zone zone_ = Zone::Auto;
    bool heights_ = false;
    // A first value within +-sureFirst_ and a second within [sureSecondLow_, sureSecondHigh_]
    // can be nothing but a point on the Earth.
    double sureFirst_ = 0;
    double sureSecondLow_ = 0, sureSecondHigh_ = 0;
};

enum class RunKind { SinglePoint, Batch };

// SinglePoint: range checks, mismatch rule set by the input system.
// Batch: no range checks, rule set by the output system, equal systems keep ROMA40
// longitudes from Monte Mario.
PointResult convertPoint(const ConversionContext& ctx, const PointInput& in, RunKind kind);

// The typed field a failed range check points at (None for any other status).
FieldRef focusField(PointStatus s);

} // namespace dormal
