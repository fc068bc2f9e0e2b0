#pragma once
// How the io library fills an Error (dormal/convert/error.h) for each of its codes:
//   IoReadingError     line: the line of a text file or the row of a sheet; field: PointField
//   IoValueNotAllowed  as IoReadingError; detail: the value as read, in the shortest digits
//                      that read back to it ("-95", "1e+300")
//   IoOpenFailure      path: the data file; field: IoCause, with sysErrno, line or detail as
//   IoReadFailure      the cause says. An empty path is standard input.
//   IoWriteFailure     path: the result file as shown (empty: standard output); field: IoCause

namespace dormal {

// The value of a point a reading error names, with the kind of coordinates it was read as.
enum class PointField : int { Name, North, Latitude, East, Longitude, Height };

// Why a file could not be opened, read or written.
enum class IoCause : int {
    System,                // sysErrno
    Described,             // detail: the reader's or writer's own description of the fault
    ReadIo,                // an input/output error while reading
    NotText,               // line: the line of a text file holding binary bytes
    EmptyFile,             // a workbook file of no bytes
    NotWorkbook,           // a workbook file that is neither a zip package nor an OLE2 file
    NotRegularFifo,        // not a regular file: a pipe (FIFO)
    NotRegularDevice,      // not a regular file: a device
    NotRegularSocket,      // not a regular file: a socket
    NotRegular,            // not a regular file
    WorkbookFifo,          // the same, for a workbook, which is read from a file on disk only
    WorkbookDevice,
    WorkbookSocket,
    WorkbookNotRegular,
    XlsTooBig,             // detail: the file's size in bytes
    XlsHelperMissing,      // detail: the helper program's name
    XlsHelperNotStarted,   // detail: the helper program's name; sysErrno
    XlsDamaged,            // the helper could not read the file to its end
    XlsNotFound,           // FreeXL's codes, by their meaning
    XlsNoMemory,
    XlsInvalid,
    XlsNoWorkbook,
    XlsNoSheet,
    XlsCharset,
    XlsCrafted,
    XlsOther,              // detail: FreeXL's code
    StreamWrite,           // a stream refused the bytes
    SheetFull,             // detail: the number of points a sheet can hold
    WorkbookWrite,         // detail: the workbook writer's own description of the fault
    CellTooLong,           // a text longer than a workbook cell can hold
    // An .xlsx workbook being read. `part` is the package entry (xl/worksheets/sheet1.xml);
    // where a cause has two parameters, detail holds them separated by '\n'.
    XlsxPartMissing,       // detail: part
    XlsxPartDamaged,       // detail: part, libzip's text
    XlsxPartEncrypted,     // detail: part, libzip's text (damaged or encrypted)
    XlsxPartTooBig,        // detail: part, its declared size in bytes
    XlsxCompressionRatio,  // detail: part, refused for its compression ratio
    XlsxPartLonger,        // detail: part, longer than declared or allowed
    XlsxXmlInvalid,        // detail: part, expat's text; line: the XML line
    XlsxXmlTooDeep,        // detail: part
    XlsxDoctype,           // detail: part holding a DOCTYPE declaration
    XlsxBadRowNumber,      // detail: part
    XlsxCellTooLong,       // detail: part
    XlsxTokenTooLong,      // detail: part, an XML token longer than allowed
    XlsxNoMemoryReading,   // no memory for the parser's buffer
    XlsxNoMemory,          // no memory for a parser
    XlsxNoSheet,           // no worksheet the reader can find
    XlsxBadSharedString,   // a cell names a shared string that does not exist
    XlsxUnreadable,        // detail: libzip's text; the file could not be read
    XlsxNotPackage,        // detail: libzip's text; the file is not a zip package
    // The workbook writer's own faults (written as WorkbookWrite is).
    WorkbookNoMemory,      // no memory for the compression
    WorkbookDeflate,       // the compression failed
    WorkbookInternal,      // the writer was used out of order
    WorkbookTooBig,        // over the 4 GB of a zip without its 64-bit extension
    // The check of a written workbook.
    WorkbookCheckZip,      // detail: libzip's text; not a consistent zip package
    WorkbookCheckUnreadable, // detail: part, libzip's text
    WorkbookCheckDamaged,  // detail: part, libzip's text
    WorkbookCheckIncomplete, // the sheet is missing or does not end
};

} // namespace dormal
