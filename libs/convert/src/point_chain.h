#pragma once
// The chain of one point in decimal degrees and metres: what Transformer and convertPoint
// both call.

#include "dormal/convert/point_conversion.h"
#include "dormal/convert/transformer.h"

namespace dormal {

// Zone resolution, projection, coverage test, datum chain, output zone and warnings of one
// point (units as in transformer.h; ROMA40 longitudes as ctx counts them).
PointOut convertDegrees(const ConversionContext& ctx, const PointIn& in, RunKind kind);

} // namespace dormal
