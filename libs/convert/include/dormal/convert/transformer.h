#pragma once
// The converter of points: built once from a selection and a grid source, then used for one
// point or for arrays of points, from any number of threads at once.
//
// Units and frames, everywhere in this header:
// - geographic values are decimal degrees: latitude, then longitude (east positive). ROMA40
//   longitudes are counted from Monte Mario unless the options say from Greenwich; every
//   other system counts from Greenwich.
// - plane values are metres: North (from the equator), then East with the zone's false
//   easting.
// - heights are metres: geoid heights for ROMA40 and ED50, ellipsoidal heights for ETRF89
//   and ETRF2000.
// Sexagesimal values (gg.ppssdddd) are for the edges that read or show them: see
// pointFromSexagesimal and shownResult in point_conversion.h.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "dormal/convert/error.h"
#include "dormal/convert/point_conversion.h"
#include "dormal/geodesy/systems.h"
#include "dormal/grid/datum_transform.h"
#include "dormal/grid/portion_set.h"

namespace dormal {

struct TransformerOptions {
    SelectionState selection; // input and output system, kind and zone
    bool heights = false;     // convert heights (only between systems whose pair allows it)
    // SinglePoint: the window's range checks, zone-mismatch rule set by the input system.
    // Batch: no range checks, rule set by the output system, equal systems keep ROMA40
    // longitudes from Monte Mario.
    RunKind run = RunKind::Batch;
    // ROMA40 geographic longitudes of the input / of the output counted from Greenwich
    // (EPSG 4265) instead of from Monte Mario. Ignored for other systems and plane kinds.
    bool inputLonFromGreenwich = false;
    bool outputLonFromGreenwich = false;
};

// One point given to the transformer, in the input system and kind (units above).
struct PointIn {
    double first = 0;  // latitude (degrees) or North (metres)
    double second = 0; // longitude (degrees) or East (metres, with false easting)
    double height = 0; // metres; read only when heights are on or for the window's checks
};

// One converted point.
struct PointOut {
    PointStatus status = PointStatus::Converted;
    // In the output system and kind: latitude and longitude in degrees (ROMA40 longitude
    // as the options count it) or North and East in metres (with false easting).
    double first = 0;
    double second = 0;
    // The point on the output datum as the chain gives it, latitude and longitude in
    // degrees, the longitude from Greenwich whatever the system.
    double latDeg = 0;
    double lonDeg = 0;
    bool hasHeight = false; // heights on and the chain produced one
    double height = 0;      // metres, the output system's kind of height
    Zone naturalZone = Zone::Auto; // the zone the point lies in (Auto: not worked out)
    Zone inZoneUsed = Zone::Auto;  // plane input: the zone the point was read in
    Zone outZoneUsed = Zone::Auto; // plane output: the zone the point was projected into
    const char* zoneText = "";     // plane output: "Ovest", "Est", "32", "33", "34", "Italia"
    bool otherZoneInput = false;   // plane input in a zone that is not the point's own
    bool zoneMismatch = false;     // projected into a zone that is not the point's own
    std::vector<ZeroCornerEvent> zeroCorners; // grid nodes of value zero met on the way
    int portionIndex = -1; // the portion of the set that converted the point, or -1
};

// Arrays of points, structure of arrays: element i of every span is point i.
struct PointArraysIn {
    std::span<const double> first;  // latitude (degrees) or North (metres)
    std::span<const double> second; // longitude (degrees) or East (metres)
    std::span<const double> height; // metres; empty: every height 0
};
struct PointArraysOut {
    std::span<double> first;  // output latitude (degrees) or North (metres)
    std::span<double> second; // output longitude (degrees) or East (metres)
    std::span<double> height; // metres (0 where no height was produced); may be empty
    std::span<PointStatus> status;
    std::span<Zone> zone;     // plane output: the zone used; may be empty
    std::span<int> portion;   // the portion that converted the point, or -1; may be empty
};

// The checks before any run: no grid portion selected while the systems differ
// (ConvertNoGrid), then a selection that converts nothing (ConvertNotNeeded: same system,
// both geographic or both plane in the same zone). `gridSelected`: a file is selected and loaded.
Status selectionChecks(const SelectionState& sel, bool gridSelected);

class Transformer {
public:
    // Checks the selection against the grid source and builds the converter. `grids` may be
    // null (or empty) only when input and output systems are equal; a single portion is a
    // set of one. Refusals: ConvertNoGrid (systems differ, no grid), ConvertZoneNotOfSystem
    // (a plane zone the system does not have), ConvertHeightsNotAllowed (heights between
    // systems whose pair does not convert them).
    static Result<Transformer> create(const TransformerOptions& options, std::shared_ptr<const PortionSet> grids);
    // A transformer over a context whose grids outlive it, without create's checks: for the
    // runs that made their checks before (batch, GIS layers). Results are create's.
    static Transformer over(const ConversionContext& ctx, RunKind run);

    // One point. Never throws; the status says what happened.
    PointOut transform(const PointIn& in) const;
    // Arrays: every output span given must be as long as the input spans (else
    // ConvertArraySizes and nothing is written). Zero-corner events are not reported here.
    Status transform(const PointArraysIn& in, const PointArraysOut& out) const;

    const TransformerOptions& options() const { return options_; }
    // The grid source, or null.
    const PortionSet* grids() const { return grids_.get(); }
    // The portion that names the source (kind, epochs, global geoid): the set's first, or null.
    const GridPortion* firstPortion() const;

    // A transformer is immutable after create: every method is const and it holds no
    // mutable state, so one transformer may be used by many threads at once.

private:
    Transformer(const TransformerOptions& options, std::shared_ptr<const PortionSet> grids);
    Transformer() = default;

    TransformerOptions options_;
    std::shared_ptr<const PortionSet> grids_;
    ConversionContext context_; // the same values in the form the chain reads them
};

// The edges that read and show sexagesimal values. pointFromSexagesimal: values as typed or
// read (geographic kind gg.ppssdddd, plane kind metres) to a PointIn. shownResult: a PointOut
// to the values as shown and written (geographic output gg.ppssdddd, plane output metres),
// a result that no finite value shows being Failed.
PointIn pointFromSexagesimal(CoordKind kind, const PointInput& in);
PointResult shownResult(CoordKind outputKind, PointOut&& p);

} // namespace dormal
