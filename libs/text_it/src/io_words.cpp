// The words of the io library's failures.

#include "area_words.h"

namespace dormal::words {

Message ioErrorMessage(const Error& e) {
    switch (e.code) {
    default:
        break;
    }
    return unworded(e);
}

} // namespace dormal::words
