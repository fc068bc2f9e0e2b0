// The io library's codes in words: each Error gives the message the program has always shown.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dormal/io/io_error.h"
#include "dormal/text_it/error_words.h"

namespace dormal {
namespace {

using Lines = std::vector<std::string>;

Error readingError(ErrorCode code, PointField field, long line, std::string detail = {}) {
    Error e;
    e.code = code;
    e.field = static_cast<int>(field);
    e.line = line;
    e.detail = std::move(detail);
    return e;
}

Error fileError(ErrorCode code, std::string path, IoCause cause, int err = 0, std::string detail = {}, long line = 0) {
    Error e;
    e.code = code;
    e.path = std::move(path);
    e.field = static_cast<int>(cause);
    e.sysErrno = err;
    e.detail = std::move(detail);
    e.line = line;
    return e;
}

TEST(IoWords, EachCodeAsTheProgramShowsIt) {
    constexpr auto open = ErrorCode::IoOpenFailure;
    constexpr auto read = ErrorCode::IoReadFailure;
    constexpr auto write = ErrorCode::IoWriteFailure;
    const std::string kOpen = "IMPOSSIBILE APRIRE IL FILE DEI DATI";
    const std::string kRead = "ERRORE NELLA LETTURA DEL FILE DEI DATI";
    const struct {
        Error error;
        MessageIcon icon;
        std::string title;
        Lines lines;
    } cases[] = {
        {readingError(ErrorCode::IoReadingError, PointField::Name, 7), MessageIcon::Information, "Dormal2k",
         {"ERRORE NELLA LETTURA NEL NOME DEL PUNTO", "ALLA RIGA:     7    DEL FILE DI INPUT"}},
        {readingError(ErrorCode::IoReadingError, PointField::North, 12), MessageIcon::Information, "Dormal2k",
         {"ERRORE NELLA LETTURA NELLA COORD. NORD", "ALLA RIGA:     12    DEL FILE DI INPUT"}},
        {readingError(ErrorCode::IoReadingError, PointField::Latitude, 1), MessageIcon::Information, "Dormal2k",
         {"ERRORE NELLA LETTURA NELLA LATITUDINE", "ALLA RIGA:     1    DEL FILE DI INPUT"}},
        {readingError(ErrorCode::IoReadingError, PointField::East, 2), MessageIcon::Information, "Dormal2k",
         {"ERRORE NELLA LETTURA NELLA COOR. EST", "ALLA RIGA:     2    DEL FILE DI INPUT"}},
        {readingError(ErrorCode::IoReadingError, PointField::Longitude, 3), MessageIcon::Information, "Dormal2k",
         {"ERRORE NELLA LETTURA NELLA LONGITUDINE", "ALLA RIGA:     3    DEL FILE DI INPUT"}},
        {readingError(ErrorCode::IoReadingError, PointField::Height, 1048576), MessageIcon::Information, "Dormal2k",
         {"ERRORE NELLA LETTURA NELLA QUOTA", "ALLA RIGA:     1048576    DEL FILE DI INPUT"}},
        {readingError(ErrorCode::IoValueNotAllowed, PointField::Latitude, 4, "95"), MessageIcon::Information,
         "Dormal2k",
         {"ERRORE NELLA LETTURA NELLA LATITUDINE", "ALLA RIGA:     4    DEL FILE DI INPUT",
          "VALORE NON CONSENTITO:  95"}},
        {readingError(ErrorCode::IoValueNotAllowed, PointField::Height, 5, "-1e+300"), MessageIcon::Information,
         "Dormal2k",
         {"ERRORE NELLA LETTURA NELLA QUOTA", "ALLA RIGA:     5    DEL FILE DI INPUT",
          "VALORE NON CONSENTITO: -1e+300"}},
        {fileError(open, "d.txt", IoCause::System, ENOENT), MessageIcon::Warning, "Dormal2k",
         {kOpen, "d.txt", "Il file o la cartella non esiste"}},
        {fileError(open, "d.xlsx", IoCause::Described, 0, "Cella troppo lunga (x)"), MessageIcon::Warning,
         "Dormal2k", {kOpen, "d.xlsx", "Cella troppo lunga (x)"}},
        {fileError(open, "d", IoCause::EmptyFile), MessageIcon::Warning, "Dormal2k", {kOpen, "d", "Il file è vuoto"}},
        {fileError(open, "d", IoCause::NotWorkbook), MessageIcon::Warning, "Dormal2k",
         {kOpen, "d",
          "Il file non è una cartella di lavoro di Excel (.xlsx o .xls); per un file di testo scegliere il tipo "
          "Ascii"}},
        {fileError(open, "p", IoCause::NotRegularFifo), MessageIcon::Warning, "Dormal2k",
         {kOpen, "p", "Non è un file regolare ma una pipe (FIFO)"}},
        {fileError(open, "p", IoCause::NotRegularDevice), MessageIcon::Warning, "Dormal2k",
         {kOpen, "p", "Non è un file regolare ma un dispositivo"}},
        {fileError(open, "p", IoCause::NotRegularSocket), MessageIcon::Warning, "Dormal2k",
         {kOpen, "p", "Non è un file regolare ma un socket"}},
        {fileError(open, "p", IoCause::NotRegular), MessageIcon::Warning, "Dormal2k",
         {kOpen, "p", "Non è un file regolare"}},
        {fileError(open, "p", IoCause::WorkbookFifo), MessageIcon::Warning, "Dormal2k",
         {kOpen, "p",
          "Non è un file regolare ma una pipe (FIFO): una cartella di lavoro si legge solo da un file su disco"}},
        {fileError(open, "p", IoCause::WorkbookDevice), MessageIcon::Warning, "Dormal2k",
         {kOpen, "p", "Non è un file regolare ma un dispositivo: una cartella di lavoro si legge solo da un file su disco"}},
        {fileError(open, "p", IoCause::WorkbookSocket), MessageIcon::Warning, "Dormal2k",
         {kOpen, "p", "Non è un file regolare ma un socket: una cartella di lavoro si legge solo da un file su disco"}},
        {fileError(open, "p", IoCause::WorkbookNotRegular), MessageIcon::Warning, "Dormal2k",
         {kOpen, "p", "Non è un file regolare: una cartella di lavoro si legge solo da un file su disco"}},
        {fileError(open, "x.xls", IoCause::XlsTooBig, 0, "600000000"), MessageIcon::Warning, "Dormal2k",
         {kOpen, "x.xls", "File .xls troppo grande (600000000 byte): file rifiutato"}},
        {fileError(open, "x.xls", IoCause::XlsHelperMissing, 0, "dormal2k-xls-reader"), MessageIcon::Warning,
         "Dormal2k", {kOpen, "x.xls", "Programma di lettura dei file .xls (dormal2k-xls-reader) non trovato"}},
        {fileError(open, "x.xls", IoCause::XlsHelperNotStarted, EACCES, "dormal2k-xls-reader"), MessageIcon::Warning,
         "Dormal2k", {kOpen, "x.xls", "Impossibile avviare dormal2k-xls-reader: Permesso negato"}},
        {fileError(open, "x.xls", IoCause::XlsDamaged), MessageIcon::Warning, "Dormal2k",
         {kOpen, "x.xls", "file .xls danneggiato o non leggibile"}},
        {fileError(open, "x.xls", IoCause::XlsNotFound), MessageIcon::Warning, "Dormal2k",
         {kOpen, "x.xls", "Il file non esiste o non è leggibile"}},
        {fileError(open, "x.xls", IoCause::XlsNoMemory), MessageIcon::Warning, "Dormal2k",
         {kOpen, "x.xls", "Memoria insufficiente"}},
        {fileError(open, "x.xls", IoCause::XlsInvalid), MessageIcon::Warning, "Dormal2k",
         {kOpen, "x.xls", "Il file non è una cartella di lavoro .xls valida"}},
        {fileError(open, "x.xls", IoCause::XlsNoWorkbook), MessageIcon::Warning, "Dormal2k",
         {kOpen, "x.xls", "Il file non contiene una cartella di lavoro di Excel"}},
        {fileError(open, "x.xls", IoCause::XlsNoSheet), MessageIcon::Warning, "Dormal2k",
         {kOpen, "x.xls", "La cartella di lavoro non contiene fogli di lavoro"}},
        {fileError(open, "x.xls", IoCause::XlsCharset), MessageIcon::Warning, "Dormal2k",
         {kOpen, "x.xls", "La cartella di lavoro usa una codifica dei caratteri non supportata"}},
        {fileError(open, "x.xls", IoCause::XlsCrafted), MessageIcon::Warning, "Dormal2k",
         {kOpen, "x.xls", "La cartella di lavoro è gravemente danneggiata (file rifiutato)"}},
        {fileError(open, "x.xls", IoCause::XlsOther, 0, "-21"), MessageIcon::Warning, "Dormal2k",
         {kOpen, "x.xls", "La cartella di lavoro .xls è danneggiata (codice FreeXL -21)"}},
        {fileError(read, "", IoCause::ReadIo), MessageIcon::Warning, "Dormal2k",
         {kRead, "(ingresso standard)", "Errore di lettura (ingresso/uscita)"}},
        {fileError(read, "b.txt", IoCause::NotText, 0, {}, 3), MessageIcon::Warning, "Dormal2k",
         {kRead, "b.txt",
          "Il file non è un file di testo (contiene caratteri binari alla riga 3; un testo UTF-16 va salvato come ANSI "
          "o UTF-8)"}},
        {fileError(read, "x.xls", IoCause::XlsDamaged), MessageIcon::Warning, "Dormal2k",
         {kRead, "x.xls", "file .xls danneggiato o non leggibile"}},
        {fileError(write, "", IoCause::StreamWrite), MessageIcon::Error, "Errore",
         {"IMPOSSIBILE SCRIVERE I RISULTATI", "(uscita standard)", "Errore di scrittura"}},
        {fileError(write, "r.txt", IoCause::System, ENOSPC), MessageIcon::Error, "Errore",
         {"IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI", "r.txt", "Spazio esaurito sul disco"}},
        {fileError(write, "r.xlsx", IoCause::SheetFull, 0, "1048571"), MessageIcon::Error, "Errore",
         {"IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI", "r.xlsx",
          "Il foglio di Excel non può contenere più di 1048571 punti"}},
        {fileError(write, "r.xlsx", IoCause::WorkbookWrite, 0, "errore interno della compressione"),
         MessageIcon::Error, "Errore",
         {"IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI", "r.xlsx",
          "Errore nella scrittura della cartella di lavoro: errore interno della compressione"}},
        {fileError(write, "r.xlsx", IoCause::CellTooLong), MessageIcon::Error, "Errore",
         {"IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI", "r.xlsx",
          "Errore nella scrittura della cartella di lavoro: testo più lungo di 32767 caratteri"}},
        {fileError(open, "w.xlsx", IoCause::XlsxPartMissing, 0, "xl/workbook.xml", 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "Parte mancante nella cartella di lavoro: xl/workbook.xml"}},
        {fileError(read, "w.xlsx", IoCause::XlsxPartDamaged, 0, "xl/styles.xml\nCRC error", 0), MessageIcon::Warning, "Dormal2k",
         {kRead, "w.xlsx", "Cartella di lavoro danneggiata (xl/styles.xml: CRC error)"}},
        {fileError(open, "w.xlsx", IoCause::XlsxPartEncrypted, 0, "xl/workbook.xml\nEncryption method not supported", 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "Cartella di lavoro danneggiata o cifrata (xl/workbook.xml: Encryption method not supported)"}},
        {fileError(open, "w.xlsx", IoCause::XlsxPartTooBig, 0, "xl/sharedStrings.xml\n9000000000", 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "Parte della cartella di lavoro troppo grande (xl/sharedStrings.xml, 9000000000 byte): file rifiutato"}},
        {fileError(open, "w.xlsx", IoCause::XlsxCompressionRatio, 0, "xl/worksheets/sheet1.xml", 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "Rapporto di compressione anomalo (xl/worksheets/sheet1.xml): file rifiutato"}},
        {fileError(open, "w.xlsx", IoCause::XlsxPartLonger, 0, "xl/worksheets/sheet1.xml", 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "Parte della cartella di lavoro piu' lunga del dichiarato o troppo grande (xl/worksheets/sheet1.xml): file rifiutato"}},
        {fileError(read, "w.xlsx", IoCause::XlsxXmlInvalid, 0, "xl/worksheets/sheet1.xml\nmismatched tag", 12), MessageIcon::Warning, "Dormal2k",
         {kRead, "w.xlsx", "Cartella di lavoro danneggiata (xl/worksheets/sheet1.xml: XML non valido, mismatched tag alla riga 12)"}},
        {fileError(open, "w.xlsx", IoCause::XlsxXmlTooDeep, 0, "xl/worksheets/sheet1.xml", 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "Struttura XML troppo profonda (xl/worksheets/sheet1.xml)"}},
        {fileError(open, "w.xlsx", IoCause::XlsxDoctype, 0, "xl/workbook.xml", 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "La cartella di lavoro contiene una dichiarazione DOCTYPE, non ammessa (xl/workbook.xml)"}},
        {fileError(open, "w.xlsx", IoCause::XlsxBadRowNumber, 0, "xl/worksheets/sheet1.xml", 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "Numero di riga non valido (xl/worksheets/sheet1.xml)"}},
        {fileError(read, "w.xlsx", IoCause::XlsxCellTooLong, 0, "xl/worksheets/sheet1.xml", 0), MessageIcon::Warning, "Dormal2k",
         {kRead, "w.xlsx", "Cella troppo lunga (xl/worksheets/sheet1.xml)"}},
        {fileError(open, "w.xlsx", IoCause::XlsxTokenTooLong, 0, "xl/worksheets/sheet1.xml", 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "Cartella di lavoro danneggiata (xl/worksheets/sheet1.xml: elemento XML troppo lungo)"}},
        {fileError(open, "w.xlsx", IoCause::XlsxNoMemoryReading, 0, {}, 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "Memoria insufficiente per leggere la cartella di lavoro"}},
        {fileError(open, "w.xlsx", IoCause::XlsxNoMemory, 0, {}, 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "Memoria insufficiente"}},
        {fileError(open, "w.xlsx", IoCause::XlsxNoSheet, 0, {}, 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "La cartella di lavoro non contiene fogli di lavoro leggibili"}},
        {fileError(open, "w.xlsx", IoCause::XlsxBadSharedString, 0, {}, 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "Cartella di lavoro danneggiata (indice di testo condiviso non valido)"}},
        {fileError(open, "w.xlsx", IoCause::XlsxUnreadable, 0, "Read error", 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "Impossibile leggere il file (Read error)"}},
        {fileError(open, "w.xlsx", IoCause::XlsxNotPackage, 0, "Not a zip archive", 0), MessageIcon::Warning, "Dormal2k",
         {kOpen, "w.xlsx", "Il file non è una cartella di lavoro .xlsx valida o è danneggiato (Not a zip archive)"}},
        {fileError(write, "r.xlsx", IoCause::WorkbookNoMemory), MessageIcon::Error, "Errore",
         {"IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI", "r.xlsx", "Errore nella scrittura della cartella di lavoro: memoria insufficiente per la compressione"}},
        {fileError(write, "r.xlsx", IoCause::WorkbookDeflate), MessageIcon::Error, "Errore",
         {"IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI", "r.xlsx", "Errore nella scrittura della cartella di lavoro: errore interno della compressione"}},
        {fileError(write, "r.xlsx", IoCause::WorkbookInternal), MessageIcon::Error, "Errore",
         {"IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI", "r.xlsx", "Errore nella scrittura della cartella di lavoro: errore interno della scrittura della cartella di lavoro"}},
        {fileError(write, "r.xlsx", IoCause::WorkbookTooBig), MessageIcon::Error, "Errore",
         {"IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI", "r.xlsx", "Errore nella scrittura della cartella di lavoro: cartella di lavoro troppo grande (oltre 4 GB)"}},
        {fileError(write, "r.xlsx", IoCause::WorkbookCheckZip, 0, "Not a zip archive"), MessageIcon::Error, "Errore",
         {"IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI", "r.xlsx", "archivio compresso non valido (Not a zip archive)"}},
        {fileError(write, "r.xlsx", IoCause::WorkbookCheckUnreadable, 0, "xl/styles.xml\nRead error"), MessageIcon::Error, "Errore",
         {"IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI", "r.xlsx", "parte xl/styles.xml illeggibile (Read error)"}},
        {fileError(write, "r.xlsx", IoCause::WorkbookCheckDamaged, 0, "xl/worksheets/sheet1.xml\nCRC error"), MessageIcon::Error, "Errore",
         {"IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI", "r.xlsx", "parte xl/worksheets/sheet1.xml danneggiata (CRC error)"}},
        {fileError(write, "r.xlsx", IoCause::WorkbookCheckIncomplete, 0, {}), MessageIcon::Error, "Errore",
         {"IMPOSSIBILE SCRIVERE IL FILE DEI RISULTATI", "r.xlsx", "il foglio è incompleto o manca"}},
    };
    for (const auto& c : cases) {
        const Message m = messageOf(c.error);
        SCOPED_TRACE(joinedText(m));
        EXPECT_EQ(m.icon, c.icon);
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.lines, c.lines);
    }
}

} // namespace
} // namespace dormal
