// The words of the io library's failures.

#include "area_words.h"
#include "file_check_words.h"

namespace dormal::words {

Message ioErrorMessage(const Error& e) {
    if (std::optional<Message> m = fileCheckMessage(e)) {
        return *m;
    }
    switch (e.code) {
    default:
        break;
    }
    return unworded(e);
}

} // namespace dormal::words
