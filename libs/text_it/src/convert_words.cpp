// The words of the convert library's failures.

#include "area_words.h"

namespace dormal::words {

Message convertErrorMessage(const Error& e) {
    switch (e.code) {
    default:
        break;
    }
    return unworded(e);
}

} // namespace dormal::words
