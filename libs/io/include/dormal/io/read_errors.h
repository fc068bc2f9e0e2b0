#pragma once
// The reading error of one value of a point, for the readers of other libraries (a GIS
// layer's features): the same Error the data files' readers give theirs.

#include "dormal/convert/error.h"
#include "dormal/geodesy/systems.h"

namespace dormal {

// Which value of a point could not be read.
enum class PointSlot { First, Second, Height };

// IoReadingError for that value at `line`, the line or row of a file; with `feature`,
// IoFeatureReadingError at a layer's feature number.
Error pointReadingError(PointSlot slot, CoordKind kind, long line, bool feature = false);

// The same for a value that cannot be a point on the Earth (IoValueNotAllowed,
// IoFeatureValueNotAllowed), with the value as read.
Error valueNotAllowedError(PointSlot slot, CoordKind kind, long line, bool feature, double value);

} // namespace dormal
