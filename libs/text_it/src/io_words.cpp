// The words of the io library's failures.

#include <string>
#include <utility>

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

// The two parameters of a cause, as detail holds them: before and after the first '\n'.
std::pair<std::string, std::string> twoParts(const std::string& detail) {
    const std::size_t at = detail.find('\n');
    if (at == std::string::npos)
        return {detail, {}};
    return {detail.substr(0, at), detail.substr(at + 1)};
}

// The causes of an .xlsx workbook that cannot be read.
std::string xlsxCause(const Error& e) {
    const auto [part, what] = twoParts(e.detail);
    switch (static_cast<IoCause>(e.field)) {
    case IoCause::XlsxPartMissing:
        return "Parte mancante nella cartella di lavoro: " + part;
    case IoCause::XlsxPartDamaged:
        return "Cartella di lavoro danneggiata (" + part + ": " + what + ")";
    case IoCause::XlsxPartEncrypted:
        return "Cartella di lavoro danneggiata o cifrata (" + part + ": " + what + ")";
    case IoCause::XlsxPartTooBig:
        return "Parte della cartella di lavoro troppo grande (" + part + ", " + what + " byte): file rifiutato";
    case IoCause::XlsxCompressionRatio:
        return "Rapporto di compressione anomalo (" + part + "): file rifiutato";
    case IoCause::XlsxPartLonger:
        return "Parte della cartella di lavoro piu' lunga del dichiarato o troppo grande (" + part +
               "): file rifiutato";
    case IoCause::XlsxXmlInvalid:
        return "Cartella di lavoro danneggiata (" + part + ": XML non valido, " + what + " alla riga " +
               std::to_string(e.line) + ")";
    case IoCause::XlsxXmlTooDeep:
        return "Struttura XML troppo profonda (" + part + ")";
    case IoCause::XlsxDoctype:
        return "La cartella di lavoro contiene una dichiarazione DOCTYPE, non ammessa (" + part + ")";
    case IoCause::XlsxBadRowNumber:
        return "Numero di riga non valido (" + part + ")";
    case IoCause::XlsxCellTooLong:
        return "Cella troppo lunga (" + part + ")";
    case IoCause::XlsxTokenTooLong:
        return "Cartella di lavoro danneggiata (" + part + ": elemento XML troppo lungo)";
    case IoCause::XlsxNoMemoryReading:
        return "Memoria insufficiente per leggere la cartella di lavoro";
    case IoCause::XlsxNoMemory:
        return "Memoria insufficiente";
    case IoCause::XlsxNoSheet:
        return "La cartella di lavoro non contiene fogli di lavoro leggibili";
    case IoCause::XlsxBadSharedString:
        return "Cartella di lavoro danneggiata (indice di testo condiviso non valido)";
    case IoCause::XlsxUnreadable:
        return "Impossibile leggere il file (" + part + ")";
    default:
        return "Il file non è una cartella di lavoro .xlsx valida o è danneggiato (" + part + ")";
    }
}

// The workbook writer's own faults, after "Errore nella scrittura della cartella di lavoro: ".
const char* workbookWriteText(IoCause c) {
    switch (c) {
    case IoCause::WorkbookNoMemory:
        return "memoria insufficiente per la compressione";
    case IoCause::WorkbookDeflate:
        return "errore interno della compressione";
    case IoCause::WorkbookInternal:
        return "errore interno della scrittura della cartella di lavoro";
    default:
        return "cartella di lavoro troppo grande (oltre 4 GB)";
    }
}

// Why a written workbook fails its check.
std::string workbookCheckText(const Error& e) {
    const auto [part, what] = twoParts(e.detail);
    switch (static_cast<IoCause>(e.field)) {
    case IoCause::WorkbookCheckZip:
        return "archivio compresso non valido (" + part + ")";
    case IoCause::WorkbookCheckUnreadable:
        return "parte " + part + " illeggibile (" + what + ")";
    case IoCause::WorkbookCheckDamaged:
        return "parte " + part + " danneggiata (" + what + ")";
    default:
        return "il foglio è incompleto o manca";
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
    case IoCause::WorkbookNoMemory:
    case IoCause::WorkbookDeflate:
    case IoCause::WorkbookInternal:
    case IoCause::WorkbookTooBig:
        return std::string("Errore nella scrittura della cartella di lavoro: ") + workbookWriteText(cause);
    case IoCause::WorkbookCheckZip:
    case IoCause::WorkbookCheckUnreadable:
    case IoCause::WorkbookCheckDamaged:
    case IoCause::WorkbookCheckIncomplete:
        return workbookCheckText(e);
    default:
        break;
    }
    if (cause >= IoCause::XlsxPartMissing)
        return xlsxCause(e);
    return xlsCause(e);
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
