// The words of the file checks every run makes before it reads or writes anything.

#include "file_check_words.h"

#include "dormal/text_it/batch_words.h"

namespace dormal::words {

namespace {

Message warning(std::vector<std::string> lines) {
    return Message{MessageIcon::Warning, kAppTitle, std::move(lines)};
}

} // namespace

std::optional<Message> fileCheckMessage(const Error& e) {
    switch (e.code) {
    case ErrorCode::NoDataFile:
        return warning({"NON E' STATO SELEZIONATO  ", "IL FILE DEI DATI DI INPUT"});
    case ErrorCode::NoResultFile:
        return warning({"NON E' STATO INDICATO  ", "IL FILE SU CUI SCRIVERE I RISULTATI"});
    case ErrorCode::DataIsResult:
        return warning({"IL FILE DI INPUT E QUELLO  ", "DI OUTPUT SONO LO STESSO"});
    case ErrorCode::ResultIsInput:
        return warning({"IL FILE DI INPUT E QUELLO  ", "DI OUTPUT SONO LO STESSO", "FILE DEI DATI: " + e.detail,
                        "FILE DEI RISULTATI: " + e.path});
    case ErrorCode::ResultIsGrid:
        return warning({"IL FILE DEI RISULTATI E QUELLO  ", "DELLA PORZIONE DI GRIGLIA SONO LO STESSO",
                        "FILE DEI RISULTATI: " + e.path, "FILE DI GRIGLIA: " + e.detail});
    case ErrorCode::ResultNotRegular:
        return Message{MessageIcon::Error, kTitleErrore, {kCannotWriteResultFile, e.path, "NON E' UN FILE ORDINARIO"}};
    default:
        break;
    }
    return std::nullopt;
}

} // namespace dormal::words
