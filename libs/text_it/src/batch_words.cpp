// The words of the batch library's failures.

#include "area_words.h"

namespace dormal::words {

Message batchErrorMessage(const Error& e) {
    switch (e.code) {
    default:
        break;
    }
    return unworded(e);
}

} // namespace dormal::words
