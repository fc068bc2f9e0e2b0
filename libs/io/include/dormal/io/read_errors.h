#pragma once
// The reading error of one value of a point, for the readers of other libraries (a GIS
// layer's features): the same words as the data files' readers give theirs.

#include <string>

#include "dormal/geodesy/systems.h"
#include "dormal/text_it/message.h"

namespace dormal {

// Which value of a point could not be read.
enum class PointField { First, Second, Height };

// "ERRORE NELLA LETTURA NELLA ..." / "ALLA RIGA:     n    DEL FILE DI INPUT" (information
// icon, application's title); `line` is the line or row of the file, or with `feature` the
// feature number of a layer ("ALL'ELEMENTO:     n    DEL FILE DI INPUT").
Message pointReadingError(PointField field, CoordKind kind, long line, bool feature = false);

// "VALORE NON CONSENTITO: " and the value, with a blank in the sign place of a positive one.
std::string valueNotAllowedText(double value);

} // namespace dormal
