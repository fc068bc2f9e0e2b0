#include "dormal/text_it/error_words.h"

#include <string>

#include "area_words.h"

namespace dormal {

Message messageOf(const Error& error) {
    switch (areaOf(error.code)) {
    case ErrorArea::Convert:
        return words::convertErrorMessage(error);
    case ErrorArea::Io:
        return words::ioErrorMessage(error);
    case ErrorArea::Batch:
        return words::batchErrorMessage(error);
    case ErrorArea::Gis:
        return words::gisErrorMessage(error);
    case ErrorArea::None:
        break;
    }
    return words::unworded(error);
}

namespace words {
Message unworded(const Error& e) {
    return Message{MessageIcon::Error, kTitleErrore,
                   {"ERRORE " + std::to_string(static_cast<int>(e.code)), e.path}};
}
} // namespace words

} // namespace dormal
