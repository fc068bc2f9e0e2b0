// The words of the gis library's failures.

#include "area_words.h"

namespace dormal::words {

Message gisErrorMessage(const Error& e) {
    switch (e.code) {
    default:
        break;
    }
    return unworded(e);
}

} // namespace dormal::words
