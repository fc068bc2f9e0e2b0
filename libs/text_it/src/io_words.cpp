// The words of the io library's failures.

#include <string>

#include "area_words.h"
#include "dormal/text_it/batch_words.h"
#include "file_check_words.h"
#include "dormal/io/io_error.h"
#include "dormal/text_it/system_error.h"

namespace dormal::words {

namespace {

const char* fieldText(PointField field) {
    switch (field) {
    case PointField::Name:
        return "ERRORE NELLA LETTURA NEL NOME DEL PUNTO";
    case PointField::North:
        return "ERRORE NELLA LETTURA NELLA COORD. NORD";
    case PointField::Latitude:
        return "ERRORE NELLA LETTURA NELLA LATITUDINE";
    case PointField::East:
        return "ERRORE NELLA LETTURA NELLA COOR. EST";
    case PointField::Longitude:
        return "ERRORE NELLA LETTURA NELLA LONGITUDINE";
    case PointField::Height:
        break;
    }
    return "ERRORE NELLA LETTURA NELLA QUOTA";
}

Message readingError(const Error& e) {
    const bool feature = e.code == ErrorCode::IoFeatureReadingError || e.code == ErrorCode::IoFeatureValueNotAllowed;
    // The number is written with one leading blank, the sign place of a positive number.
    Message m{MessageIcon::Information,
              kAppTitle,
              {fieldText(static_cast<PointField>(e.field)),
               (feature ? "ALL'ELEMENTO:     " : "ALLA RIGA:     ") + std::to_string(e.line) + "    DEL FILE DI INPUT"}};
    if (e.code == ErrorCode::IoValueNotAllowed || e.code == ErrorCode::IoFeatureValueNotAllowed)
        m.lines.push_back("VALORE NON CONSENTITO: " + std::string(e.detail.starts_with('-') ? "" : " ") + e.detail);
    return m;
}

const char* notRegularText(IoCause c) {
    switch (c) {
    case IoCause::NotRegularFifo:
    case IoCause::WorkbookFifo:
        return "Non è un file regolare ma una pipe (FIFO)";
    case IoCause::NotRegularDevice:
    case IoCause::WorkbookDevice:
        return "Non è un file regolare ma un dispositivo";
    case IoCause::NotRegularSocket:
    case IoCause::WorkbookSocket:
        return "Non è un file regolare ma un socket";
    default:
        return "Non è un file regolare";
    }
}

std::string xlsCause(const Error& e) {
    switch (static_cast<IoCause>(e.field)) {
    case IoCause::XlsTooBig:
        return "File .xls troppo grande (" + e.detail + " byte): file rifiutato";
    case IoCause::XlsHelperMissing:
        return "Programma di lettura dei file .xls (" + e.detail + ") non trovato";
    case IoCause::XlsHelperNotStarted:
        return "Impossibile avviare " + e.detail + ": " + systemErrorText(e.sysErrno);
    case IoCause::XlsDamaged:
        return "file .xls danneggiato o non leggibile";
    case IoCause::XlsNotFound:
        return "Il file non esiste o non è leggibile";
    case IoCause::XlsNoMemory:
        return "Memoria insufficiente";
    case IoCause::XlsInvalid:
        return "Il file non è una cartella di lavoro .xls valida";
    case IoCause::XlsNoWorkbook:
        return "Il file non contiene una cartella di lavoro di Excel";
    case IoCause::XlsNoSheet:
        return "La cartella di lavoro non contiene fogli di lavoro";
    case IoCause::XlsCharset:
        return "La cartella di lavoro usa una codifica dei caratteri non supportata";
    case IoCause::XlsCrafted:
        return "La cartella di lavoro è gravemente danneggiata (file rifiutato)";
    default:
        return "La cartella di lavoro .xls è danneggiata (codice FreeXL " + e.detail + ")";
    }
}

} // namespace

std::string ioCauseText(const Error& e) {
    const auto cause = static_cast<IoCause>(e.field);
    switch (cause) {
    case IoCause::System:
        return systemErrorText(e.sysErrno);
    case IoCause::Described:
        return e.detail;
    case IoCause::ReadIo:
        return "Errore di lettura (ingresso/uscita)";
    case IoCause::NotText:
        return "Il file non è un file di testo (contiene caratteri binari alla riga " + std::to_string(e.line) +
               "; un testo UTF-16 va salvato come ANSI o UTF-8)";
    case IoCause::EmptyFile:
        return "Il file è vuoto";
    case IoCause::NotWorkbook:
        return "Il file non è una cartella di lavoro di Excel (.xlsx o .xls); per un file di testo scegliere il tipo "
               "Ascii";
    case IoCause::NotRegularFifo:
    case IoCause::NotRegularDevice:
    case IoCause::NotRegularSocket:
    case IoCause::NotRegular:
        return notRegularText(cause);
    case IoCause::WorkbookFifo:
    case IoCause::WorkbookDevice:
    case IoCause::WorkbookSocket:
    case IoCause::WorkbookNotRegular:
        return std::string(notRegularText(cause)) + ": una cartella di lavoro si legge solo da un file su disco";
    case IoCause::StreamWrite:
        return "Errore di scrittura";
    case IoCause::SheetFull:
        return "Il foglio di Excel non può contenere più di " + e.detail + " punti";
    case IoCause::WorkbookWrite:
        return "Errore nella scrittura della cartella di lavoro: " + e.detail;
    case IoCause::CellTooLong:
        return "Errore nella scrittura della cartella di lavoro: testo più lungo di 32767 caratteri";
    default:
        return xlsCause(e);
    }
}

Message ioErrorMessage(const Error& e) {
    if (std::optional<Message> m = fileCheckMessage(e)) {
        return *m;
    }
    switch (e.code) {
    case ErrorCode::IoReadingError:
    case ErrorCode::IoValueNotAllowed:
    case ErrorCode::IoFeatureReadingError:
    case ErrorCode::IoFeatureValueNotAllowed:
        return readingError(e);
    case ErrorCode::IoOpenFailure:
        return Message{MessageIcon::Warning,
                       kAppTitle,
                       {"IMPOSSIBILE APRIRE IL FILE DEI DATI", e.path.empty() ? "(ingresso standard)" : e.path,
                        ioCauseText(e)}};
    case ErrorCode::IoReadFailure:
        return Message{MessageIcon::Warning,
                       kAppTitle,
                       {"ERRORE NELLA LETTURA DEL FILE DEI DATI", e.path.empty() ? "(ingresso standard)" : e.path,
                        ioCauseText(e)}};
    case ErrorCode::IoWriteFailure:
        if (e.path.empty())
            return Message{MessageIcon::Error,
                           kTitleErrore,
                           {"IMPOSSIBILE SCRIVERE I RISULTATI", "(uscita standard)", ioCauseText(e)}};
        return Message{
            MessageIcon::Error, kTitleErrore, {kCannotWriteResultFile, e.path, ioCauseText(e)}};
    default:
        break;
    }
    return unworded(e);
}

} // namespace dormal::words
