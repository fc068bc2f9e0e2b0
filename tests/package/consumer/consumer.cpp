// Converts one point with the installed Dormal2k libraries: ROMA40 plane -> ETRF2000 plane,
// zones taken from the point, heights converted. Prints North, East, height and zone as the
// batch report shows them. Usage: consumer GRID NORTH EAST HEIGHT
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dormal/convert/transformer.h"

int main(int argc, char** argv) {
    if (argc != 5)
        return 2;
    dormal::PortionSetLoad load = dormal::loadPortionSet({argv[1]}, {});
    if (!load.ok())
        return 1;
    using dormal::CoordKind, dormal::RefSystem, dormal::Zone;
    dormal::TransformerOptions options;
    options.selection = {RefSystem::Roma40, CoordKind::Plane, Zone::Auto, RefSystem::Etrf2000, CoordKind::Plane, Zone::Auto};
    options.heights = true;
    auto made = dormal::Transformer::create(options, std::make_shared<dormal::PortionSet>(std::move(load.set)));
    if (!made)
        return 1;
    const dormal::PointOut r = made->transform({std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4])});
    if (r.status != dormal::PointStatus::Converted)
        return 1;
    std::printf("%.3f %.3f %.3f %s\n", r.first, r.second, r.height, r.zoneText);
}
