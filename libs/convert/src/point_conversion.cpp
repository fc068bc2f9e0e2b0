#include "dormal/convert/point_conversion.h"

#include "point_chain.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "dormal/geodesy/angles.h"
#include "dormal/geodesy/transverse_mercator.h"
#include "dormal/geodesy/zones.h"

namespace dormal {

namespace {

// Typed-value limits of a single point (inclusive).
constexpr double kNorthMin = 3000000, kNorthMax = 6000000;
constexpr double kEastMin = 100000, kEastMax = 8000000;
constexpr double kHeightMin = -1000, kHeightMax = 20000;
// sexagesimalToDegrees adds 1e-11 before splitting a sexagesimal value, which puts a typed 49°00'00" at
// 49.000000000028; the upper limits allow for that (1e-10 degrees is 0.01 mm), so the limits
// the user types are accepted, as they are meant to be.
constexpr double kSexagesimalSlack = 1e-10;
constexpr double kLatMin = 34, kLatMax = 49 + kSexagesimalSlack;
constexpr double kLonMin = 5, kLonMax = 20 + kSexagesimalSlack;

// ROMA40 plane input with automatic zone: East from this value on is Gauss-Boaga Est.
constexpr double kRoma40EstFrom = 2000000;

// The UTM zone-mismatch rules compare the output longitude with these values, not with
// 12 and 18: a point a hair east of the meridian still counts as belonging to it.
constexpr double kMismatchLon12 = 12.000000000028;
constexpr double kMismatchLon18 = 18.000000000028;

// Values every conversion uses, worked out once: the Monte Mario meridian.
struct Constants {
    double rome = 0; // sexagesimalToDegrees(12.27084), decimal degrees
};

const Constants& constants() {
    static const Constants k = [] {
        Constants c;
        c.rome = romeMeridian();
        return c;
    }();
    return k;
}

// The zone table, by system and zone, worked out once.
class ZoneTable {
public:
    ZoneTable() {
        for (std::size_t s = 0; s < kAllSystems.size(); ++s) {
            for (std::size_t z = 0; z < kZones.size(); ++z) {
                zones_[s][z] = zoneInfo(kAllSystems[s], kZones[z]);
            }
        }
    }
    const ZoneInfo& operator()(RefSystem system, Zone zone) const {
        return zones_[indexOf(kAllSystems, system)][indexOf(kZones, zone)];
    }

private:
    static constexpr std::array<Zone, 5> kZones{Zone::Auto, Zone::OvestOr32, Zone::EstOr33, Zone::Utm34, Zone::Italia};
    template <class T, std::size_t N> static std::size_t indexOf(const std::array<T, N>& all, T v) {
        std::size_t i = 0;
        while (i + 1 < N && all[i] != v) {
            ++i;
        }
        return i;
    }
    ZoneInfo zones_[4][5];
};

const ZoneInfo& zoneOf(RefSystem system, Zone zone) {
    static const ZoneTable table;
    return table(system, zone);
}

bool within(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

// The grid-coverage test: the approximate ROMA40 position within the ROMA40 grids' edges
// and the approximate ETRF89 position within the geoid grid's edges, every bound inclusive.
bool insideGrid(const ZoneLimits& z, RefSystem inputSystem, double lat, double lon) {
    return coverageAccepts(z, coverageProbe(inputSystem, lat, lon));
}

// Whether projecting into zone z a point whose own zone is c earns the mismatch warning.
// L: output longitude (from Monte Mario for ROMA40 output), decimal degrees.
bool zoneMismatchRule(bool utmRules, Zone c, Zone z, double L) {
    constexpr Zone k32 = Zone::OvestOr32, k33 = Zone::EstOr33, k34 = Zone::Utm34;
    if (utmRules) {
        return (c == k33 && z == k32 && L > kMismatchLon12) || (c == k33 && z == k34) || (c == k32 && z != k32) ||
               (c == k34 && z == k32) || (c == k34 && z == k33 && L > kMismatchLon18);
    }
    return (c == k32 && z != k32) || (c == k33 && z == k32);
}

// Limits of a point on the Earth (inclusive; the slack as above), and the values below which a
// sexagesimal value lies within them whatever its minutes and seconds (two digits of each add
// less than 1.7 degrees).
constexpr double kEarthLat = 90 + kSexagesimalSlack, kEarthLon = 180 + kSexagesimalSlack;
constexpr double kSureLat = 88, kSureLon = 178;
// Plane positions within these (North from the equator, East less the false easting) have an
// inverse within 64 degrees of latitude and 45 of longitude from the central meridian, on
// both ellipsoids and both scale factors: far inside the limits, whatever the zone. Beyond
// them the inverse is worked out, since its power series leaves the Earth near the poles
// (North 10,000 km is the pole) and far from the central meridian.
constexpr double kSureNorth = 7000000, kSureEast = 3000000;

PointOut stop(PointOut r, PointStatus s) {
    r.status = s;
    return r;
}

bool isSingle(RunKind kind) {
    return kind == RunKind::SinglePoint;
}

// The zone a plane input is read in: ROMA40 with automatic zone chooses by the East.
Zone inputZoneOf(const SelectionState& sel, double east) {
    if (sel.inputSystem == RefSystem::Roma40 && sel.inputZone == Zone::Auto) {
        return east >= kRoma40EstFrom ? Zone::EstOr33 : Zone::OvestOr32;
    }
    return sel.inputZone;
}

// The window's limits of a typed plane point, in the order it checks them.
PointStatus planeRangeStatus(const PointIn& in) {
    if (!within(in.first, kNorthMin, kNorthMax)) {
        return PointStatus::NorthOutOfRange;
    }
    if (!within(in.second, kEastMin, kEastMax)) {
        return PointStatus::EastOutOfRange;
    }
    if (!within(in.height, kHeightMin, kHeightMax)) {
        return PointStatus::HeightOutOfRange;
    }
    return PointStatus::Converted;
}

// The window's limits of the point's latitude and longitude (decimal degrees, ROMA40 from
// Greenwich) and of its height.
PointStatus geographicRangeStatus(double lat, double lon, double height) {
    if (!within(lat, kLatMin, kLatMax)) {
        return PointStatus::LatOutOfRange;
    }
    if (!within(lon, kLonMin, kLonMax)) {
        return PointStatus::LonOutOfRange;
    }
    if (!within(height, kHeightMin, kHeightMax)) {
        return PointStatus::HeightOutOfRange;
    }
    return PointStatus::Converted;
}

// Reads the point into latitude and longitude in decimal degrees (ROMA40: from Monte Mario,
// or from Greenwich when the input is counted so). Plane input: the inverse projection.
PointStatus readPoint(const ConversionContext& ctx, const PointIn& in, RunKind kind, PointOut& r, double& lat,
                      double& lon) {
    const SelectionState& sel = ctx.sel;
    if (sel.inputKind != CoordKind::Plane) {
        lat = in.first;
        lon = in.second;
        return PointStatus::Converted;
    }
    if (isSingle(kind)) {
        if (const PointStatus s = planeRangeStatus(in); s != PointStatus::Converted) {
            return s;
        }
    }
    const Zone zone = inputZoneOf(sel, in.second);
    const ZoneInfo& zi = zoneOf(sel.inputSystem, zone);
    if (!zi.valid) {
        return PointStatus::Failed;
    }
    r.inZoneUsed = zone;
    const GeoLatDLon g = tmInverse(ellipsoidOf(sel.inputSystem), zi.scale, in.first, in.second - zi.falseEasting);
    lat = radToDeg(g.invLat);
    lon = radToDeg(g.invDLon) + (sel.inputSystem == RefSystem::Roma40 ? zi.centralMeridianMM : zi.centralMeridian);
    return PointStatus::Converted;
}

// Whether ROMA40 geographic values of the input / output are counted from Greenwich.
bool inputFromGreenwich(const ConversionContext& ctx) {
    return ctx.inputLonFromGreenwich && ctx.sel.inputSystem == RefSystem::Roma40 &&
           ctx.sel.inputKind == CoordKind::Geographic;
}
bool outputFromGreenwich(const ConversionContext& ctx) {
    return ctx.outputLonFromGreenwich && ctx.sel.outputSystem == RefSystem::Roma40 &&
           ctx.sel.outputKind == CoordKind::Geographic;
}

// The point's own zone, and its longitude moved to the meridian the chain counts from:
// Greenwich, except in a batch between equal systems, which keeps ROMA40 longitudes from
// Monte Mario throughout.
void toChainMeridian(const ConversionContext& ctx, RunKind kind, PointOut& r, double& lon) {
    const SelectionState& sel = ctx.sel;
    if (sel.inputSystem != RefSystem::Roma40) {
        r.naturalZone = naturalZoneGreenwich(lon);
        return;
    }
    const double rome = constants().rome;
    const bool inGreenwich = inputFromGreenwich(ctx);
    r.naturalZone = naturalZoneRoma40(inGreenwich ? lon - rome : lon);
    if (isSingle(kind) || sel.inputSystem != sel.outputSystem) {
        if (!inGreenwich) {
            lon += rome;
        }
    } else if (inGreenwich) {
        lon -= rome;
    }
}

// The portion that converts the point (lat, lon: decimal degrees, Greenwich), or null when
// the point is outside the grid. With a working set, r.portionIndex names it.
const GridPortion* coveringPortion(const ConversionContext& ctx, double lat, double lon, PointOut& r) {
    const RefSystem system = ctx.sel.inputSystem;
    if (ctx.set != nullptr) {
        r.portionIndex = ctx.set->find(coverageProbe(system, lat, lon));
        return r.portionIndex < 0 ? nullptr : &ctx.set->portion(static_cast<std::size_t>(r.portionIndex));
    }
    if (ctx.portion == nullptr || ctx.limits == nullptr || !insideGrid(*ctx.limits, system, lat, lon)) {
        return nullptr;
    }
    return ctx.portion;
}

// The datum chain between different systems: lat, lon become the output datum's (the
// longitude then counted as the output shows it).
PointStatus datumChain(const ConversionContext& ctx, double height, PointOut& r, double& lat, double& lon) {
    const SelectionState& sel = ctx.sel;
    const GridPortion* portion = coveringPortion(ctx, lat, lon, r);
    if (portion == nullptr) {
        return PointStatus::OutsideGrid;
    }
    DatumResult t = transformDatum(*portion, lat, lon, height, sel.inputSystem, sel.outputSystem);
    r.zeroCorners = std::move(t.zeroCorners);
    if (t.outsideNodes) {
        return PointStatus::OutsideGrid;
    }
    lat = t.outLat;
    lon = t.outLon;
    r.latDeg = t.outLat;
    r.lonDeg = t.outLon;
    r.hasHeight = ctx.heights && t.hasHeight;
    r.height = t.outHeight;
    if (sel.outputSystem == RefSystem::Roma40 && !outputFromGreenwich(ctx)) {
        lon -= constants().rome;
    }
    return PointStatus::Converted;
}

// Between equal systems: the longitude counted as the output shows it.
void sameSystemMeridian(const ConversionContext& ctx, RunKind kind, double& lon) {
    const bool outGreenwich = outputFromGreenwich(ctx);
    if (isSingle(kind) && ctx.sel.outputSystem == RefSystem::Roma40 && !outGreenwich) {
        lon -= constants().rome;
    } else if (!isSingle(kind) && outGreenwich) {
        lon += constants().rome; // from Monte Mario, kept so between equal systems, to Greenwich
    }
}

// The zone a plane output is projected into.
Zone outputZoneOf(const SelectionState& sel, Zone naturalZone) {
    if (sel.outputZone != Zone::Auto) {
        return sel.outputZone;
    }
    if (sel.outputSystem == RefSystem::Roma40) {
        return naturalZone == Zone::OvestOr32 ? Zone::OvestOr32 : Zone::EstOr33;
    }
    return naturalZone;
}

// The output: geographic values as they are, or the projection into the output zone, with
// the zone-mismatch warning. lat, lon: decimal degrees (ROMA40 as the output counts them).
PointStatus projectOutput(const ConversionContext& ctx, RunKind kind, double lat, double lon, PointOut& r) {
    const SelectionState& sel = ctx.sel;
    if (sel.outputKind == CoordKind::Geographic) {
        r.first = lat;
        r.second = lon;
        return PointStatus::Converted;
    }
    const Zone zone = outputZoneOf(sel, r.naturalZone);
    const ZoneInfo& zi = zoneOf(sel.outputSystem, zone);
    if (!zi.valid) {
        return PointStatus::Failed;
    }
    r.outZoneUsed = zone;
    r.zoneText = zi.text;
    const double dLon = lon - (sel.outputSystem == RefSystem::Roma40 ? zi.centralMeridianMM : zi.centralMeridian);
    const PlaneXY p = tmForward(ellipsoidOf(sel.outputSystem), zi.scale, degToRad(lat), degToRad(dLon));
    r.first = p.tmNorth;
    r.second = p.tmEast + zi.falseEasting;

    const bool utmOrGaussBoagaZone =
        sel.outputZone == Zone::OvestOr32 || sel.outputZone == Zone::EstOr33 || sel.outputZone == Zone::Utm34;
    if (utmOrGaussBoagaZone && sel.outputZone != r.naturalZone) {
        // One point chooses the rule set by the input system, a batch by the output system.
        const RefSystem ruleSystem = isSingle(kind) ? sel.inputSystem : sel.outputSystem;
        r.zoneMismatch = zoneMismatchRule(ruleSystem != RefSystem::Roma40, r.naturalZone, zone, lon);
    }
    return PointStatus::Converted;
}

} // namespace

PointOut convertDegrees(const ConversionContext& ctx, const PointIn& in, RunKind kind) {
    const SelectionState& sel = ctx.sel;
    const bool sameSystem = sel.inputSystem == sel.outputSystem;
    PointOut r;
    double lat = 0;
    double lon = 0;
    if (const PointStatus s = readPoint(ctx, in, kind, r, lat, lon); s != PointStatus::Converted) {
        return stop(std::move(r), s);
    }
    toChainMeridian(ctx, kind, r, lon);
    if (isSingle(kind)) {
        if (const PointStatus s = geographicRangeStatus(lat, lon, in.height); s != PointStatus::Converted) {
            return stop(std::move(r), s);
        }
    }
    // A batch between equal ROMA40 systems still counts the longitude from Monte Mario here.
    r.latDeg = lat;
    r.lonDeg = sel.inputSystem == RefSystem::Roma40 && !isSingle(kind) && sameSystem ? lon + constants().rome : lon;
    if (!sameSystem) {
        if (const PointStatus s = datumChain(ctx, in.height, r, lat, lon); s != PointStatus::Converted) {
            return stop(std::move(r), s);
        }
    } else {
        sameSystemMeridian(ctx, kind, lon);
    }
    r.otherZoneInput =
        sel.inputKind == CoordKind::Plane && r.inZoneUsed != Zone::Italia && r.inZoneUsed != r.naturalZone;
    if (const PointStatus s = projectOutput(ctx, kind, lat, lon, r); s != PointStatus::Converted) {
        return stop(std::move(r), s);
    }
    if (!std::isfinite(r.first) || !std::isfinite(r.second) || (r.hasHeight && !std::isfinite(r.height))) {
        r.status = PointStatus::Failed;
    }
    return r;
}

PointIn pointFromSexagesimal(CoordKind kind, const PointInput& in) {
    if (kind == CoordKind::Geographic) {
        return PointIn{sexagesimalToDegrees(in.first), sexagesimalToDegrees(in.second), in.height};
    }
    return PointIn{in.first, in.second, in.height};
}

PointResult shownResult(CoordKind outputKind, PointOut&& p) {
    PointResult r;
    r.status = p.status;
    if (outputKind == CoordKind::Geographic) {
        r.outFirst = degreesToSexagesimal(p.first);
        r.outSecond = degreesToSexagesimal(p.second);
    } else {
        r.outFirst = p.first;
        r.outSecond = p.second;
    }
    r.outLatDeg = p.latDeg;
    r.outLonDeg = p.lonDeg;
    r.hasHeight = p.hasHeight;
    r.outHeight = p.height;
    r.naturalZone = p.naturalZone;
    r.inZoneUsed = p.inZoneUsed;
    r.outZoneUsed = p.outZoneUsed;
    r.zoneText = p.zoneText;
    r.otherZoneInput = p.otherZoneInput;
    r.zoneMismatch = p.zoneMismatch;
    r.zeroCorners = std::move(p.zeroCorners);
    r.portionIndex = p.portionIndex;
    if (r.status == PointStatus::Converted &&
        (!std::isfinite(r.outFirst) || !std::isfinite(r.outSecond) || (r.hasHeight && !std::isfinite(r.outHeight)))) {
        r.status = PointStatus::Failed;
    }
    return r;
}

PointResult convertPoint(const ConversionContext& ctx, const PointInput& in, RunKind kind) {
    return shownResult(ctx.sel.outputKind, convertDegrees(ctx, pointFromSexagesimal(ctx.sel.inputKind, in), kind));
}

PointValueCheck::PointValueCheck(RefSystem system, CoordKind kind, Zone zone, bool heights)
    : system_(system), kind_(kind), zone_(zone), heights_(heights) {
    constexpr double kAll = std::numeric_limits<double>::infinity();
    if (kind == CoordKind::Geographic) {
        sureFirst_ = kSureLat;
        sureSecondLow_ = -kSureLon;
        sureSecondHigh_ = kSureLon;
        return;
    }
    sureFirst_ = kSureNorth;
    if (system == RefSystem::Roma40 && zone == Zone::Auto) {
        // East chooses the zone, Ovest below 2,000,000 and Est from there: that value lies
        // within the sure band of both, so the band runs from Ovest's low end to Est's high end.
        sureSecondLow_ = zoneOf(system, Zone::OvestOr32).falseEasting - kSureEast;
        sureSecondHigh_ = zoneOf(system, Zone::EstOr33).falseEasting + kSureEast;
        return;
    }
    const ZoneInfo& zi = zoneOf(system, zone);
    if (!zi.valid) {
        // A zone the system does not have: the conversion refuses the point, whatever it is.
        sureFirst_ = kAll;
        sureSecondLow_ = -kAll;
        sureSecondHigh_ = kAll;
        return;
    }
    sureSecondLow_ = zi.falseEasting - kSureEast;
    sureSecondHigh_ = zi.falseEasting + kSureEast;
}

PointValueCheck::PointValueCheck()
    : enabled_(false), sureFirst_(std::numeric_limits<double>::infinity()),
      sureSecondLow_(-std::numeric_limits<double>::infinity()),
      sureSecondHigh_(std::numeric_limits<double>::infinity()) {}

ValueFault PointValueCheck::exactFault(const PointInput& in) const {
    if (!enabled_) {
        return ValueFault::None;
    }
    if (kind_ == CoordKind::Geographic) {
        if (!(std::fabs(sexagesimalToDegrees(in.first)) <= kEarthLat)) {
            return ValueFault::First;
        }
        if (!(std::fabs(sexagesimalToDegrees(in.second)) <= kEarthLon)) {
            return ValueFault::Second;
        }
    } else {
        Zone zone = zone_;
        if (system_ == RefSystem::Roma40 && zone == Zone::Auto) {
            zone = in.second >= kRoma40EstFrom ? Zone::EstOr33 : Zone::OvestOr32;
        }
        const ZoneInfo& zi = zoneOf(system_, zone);
        if (zi.valid && !(std::fabs(in.first) <= kSureNorth && std::fabs(in.second - zi.falseEasting) <= kSureEast)) {
            if (!std::isfinite(in.first)) {
                return ValueFault::First;
            }
            if (!std::isfinite(in.second)) {
                return ValueFault::Second;
            }
            // The inverse the conversion makes; the longitude as the system counts it.
            const Ellipsoid e = ellipsoidOf(system_);
            const GeoLatDLon g = tmInverse(e, zi.scale, in.first, in.second - zi.falseEasting);
            const double lat = radToDeg(g.invLat);
            const double lon =
                radToDeg(g.invDLon) + (system_ == RefSystem::Roma40 ? zi.centralMeridianMM : zi.centralMeridian);
            if (!(std::fabs(lat) <= 90) || !(std::fabs(lon) <= 180)) {
                // The North when it leaves the Earth on the central meridian already (beyond a
                // pole), else the East, too far from the meridian at that North.
                const double onMeridian = radToDeg(tmInverse(e, zi.scale, in.first, 0).invLat);
                return std::fabs(onMeridian) <= 90 ? ValueFault::Second : ValueFault::First;
            }
        }
    }
    if (heights_ && !(std::fabs(in.height) <= kMaxHeight)) {
        return ValueFault::Height;
    }
    return ValueFault::None;
}

FieldRef focusField(PointStatus s) {
    switch (s) {
    case PointStatus::NorthOutOfRange:
    case PointStatus::LatOutOfRange:
        return FieldRef::First;
    case PointStatus::EastOutOfRange:
    case PointStatus::LonOutOfRange:
        return FieldRef::Second;
    case PointStatus::HeightOutOfRange:
        return FieldRef::Height;
    default:
        return FieldRef::None;
    }
}

} // namespace dormal
