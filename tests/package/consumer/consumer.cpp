// Converts one point with the installed Dormal2k libraries: ROMA40 plane -> ETRF2000 plane,
// zones taken from the point, heights converted. Prints North, East, height and zone as the
// batch report shows them. Usage: consumer GRID NORTH EAST HEIGHT
#include <cstdio>
#include <cstdlib>

#include "dormal/convert/point_conversion.h"
#include "dormal/grid/portion_set.h"

int main(int argc, char** argv) {
    if (argc != 5)
        return 2;
    const dormal::PortionSetLoad load = dormal::loadPortionSet({argv[1]}, {});
    if (!load.ok())
        return 1;
    using dormal::CoordKind, dormal::RefSystem, dormal::Zone;
    dormal::ConversionContext ctx;
    ctx.sel = {RefSystem::Roma40, CoordKind::Plane, Zone::Auto, RefSystem::Etrf2000, CoordKind::Plane, Zone::Auto};
    ctx.heights = true;
    ctx.set = &load.set;
    ctx.portion = &load.set.portion(0);
    ctx.limits = &load.set.limits(0);
    const dormal::PointInput in{std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4])};
    const dormal::PointResult r = dormal::convertPoint(ctx, in, dormal::RunKind::Batch);
    if (r.status != dormal::PointStatus::Converted)
        return 1;
    std::printf("%.3f %.3f %.3f %s\n", r.outFirst, r.outSecond, r.outHeight, r.zoneText);
}
