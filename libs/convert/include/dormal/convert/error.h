#pragma once
// What went wrong, as data: every library below the words returns its failures as an Error
// (a code, and the file, system error, line and field concerned) inside a Result. The
// libraries carry no words; text_it turns an Error into the message the user reads
// (messageOf in dormal/text_it/error_words.h).

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace dormal {

// One code for each failure the program tells apart. The codes are grouped by the library
// that reports them; the numbers are not stored anywhere and may change.
enum class ErrorCode : std::uint16_t {
    None = 0,

    // convert: one point, the selection, EPSG codes (100-199)
    ConvertFirst = 100,
    ConvertNoGrid,            // the systems differ and no grid portion is selected
    ConvertNotNeeded,         // the selection converts nothing (same system, kind and zone)
    ConvertZoneNotOfSystem,   // a plane zone the system does not have; field: 1 input, 2 output
    ConvertHeightsNotAllowed, // heights between systems whose pair does not convert them
    ConvertArraySizes,        // arrays of points of different lengths

    // io: data-file readers, result writers, atomic output (200-299)
    IoFirst = 200,
    IoReadingError,    // a value of a point at a line or row could not be read (dormal/io/io_error.h)
    IoValueNotAllowed, // a value read cannot be a point on the Earth
    IoOpenFailure,     // a data file cannot be opened
    IoReadFailure,     // a data file cannot be read to its end
    IoWriteFailure,    // a result cannot be written
    IoFeatureReadingError,    // as IoReadingError, line: the feature number of a layer
    IoFeatureValueNotAllowed, // as IoValueNotAllowed, line: the feature number of a layer
    // file checks
    NoDataFile,       // no data file named
    NoResultFile,     // no result file named
    DataIsResult,     // the data file is the result file (detail: the data path)
    ResultIsGrid,     // the result file is a grid portion file (detail: the grid file)
    ResultNotRegular, // the result's place holds a folder, a device or a pipe
    ResultIsInput,    // a file of the result is a file the input is read from (detail: it)

    // batch: the batch run (300-399)
    BatchFirst = 300,
    BatchNoValidPoint,      // the data file holds no valid point
    BatchTooManyPoints,     // more points than a run takes (path: the data file; line: the limit)
    BatchPointNotComputed,  // a point's conversion gave no valid result (detail: its name)
    BatchWriterUnavailable, // no writer for the result (path: the result, "-" standard output)
    BatchResultWriteFailed, // writing the result failed (path: the file, empty: standard
                            // output; detail: the writer's cause)
    BatchReaderUnavailable, // no reader for the data
    BatchOutOfMemory,       // memory ran out
    BatchRunFailed,         // the run stopped on an unexpected failure (detail: its text)

    // gis: GIS layers and the grid export (400-499). `detail` holds GDAL's own text; where a
    // code names a value too (a layer, a field, a list of layers), `detail` is that value, a
    // line break, then GDAL's text. `line` is a feature number, a row or a line of a drawing.
    GisFirst = 400,
    // Reading the data: the data file cannot be opened, and why.
    GisLayerNotRegular, // field: the file's st_mode
    GisCsvNotRegular,   // field: the file's st_mode
    GisOpenFailed,      // sysErrno
    GisNotALayer,
    GisNoLayer,
    GisLayerInOtherSystem, // detail: the layer's reference, a line break, the run's; field: see gis_run.cpp
    GisHeightColumnMissing,
    GisColumnNotFound,       // detail: the column as given
    GisLayerNotFound,        // detail: the layer asked for, a line break, the file's layers
    GisCsvOpenReadFailed,    // sysErrno: the first reading of a delimited text file
    GisCsvOpenRecordTooLong, // line; field: the limit in MB
    // Reading the data: the data file cannot be read to its end, and what went wrong.
    GisReadInPart,
    GisReadInPartAt, // line: the feature
    GisNulBytes,
    GisDrawingValueMissing,  // line
    GisDrawingNulBytes,      // line
    GisDrawingGroupCode,     // line
    GisDrawingUnknownEntity, // line; detail: the entity's name
    GisDrawingNoEnd,
    GisShapefileHeader,
    GisShapefileCounts, // line: the .shx's count; detail: the .dbf's
    GisAnnouncedCount,  // line: features read; detail: features announced, a line break, GDAL's text
    GisReferenceUnreadable,
    GisPrjUnreadable,
    GisCsvReadFailed,    // sysErrno
    GisCsvRecordTooLong, // line; field: the limit in MB
    GisCsvChanged,       // line
    // The data and the result are the same file: path is the result's, detail the input's.
    GisSameFile,
    // Writing the result: the result, and what went wrong; then
    // GDAL's text, or else the system error (sysErrno) of the watched writes.
    GisResultNotRegular,
    GisResultExtension,
    GisResultZoneAuto,
    GisResultFolder,
    GisResultMove,        // sysErrno
    GisResultManyLayers,  // detail: the layers, a line break, the result's extension
    GisResultRenameMany,  // detail: the layers
    GisResultOtherLayers, // detail: the GeoPackage's other layers
    GisResultNoEpsg,
    GisResultCopy, // sysErrno
    GisResultNotCreated,
    GisResultLayerNotReplaced, // detail: the layer, a line break, GDAL's text
    GisResultLayerNotCreated,  // detail: the layer, a line break, GDAL's text
    GisResultFieldNotCreated,  // detail: the field, a line break, GDAL's text
    GisResultFeature,          // line: the feature
    GisResultCommit,
    GisResultClose,
    GisResultSync, // sysErrno
    GisResultNotGeoPackage,
    // The run.
    GisPointNotComputed, // line: the feature
    GisOutOfMemory,
    // Why the reference of a GIS file's first layer does not tell the data's system.
    GisEpsgDelimitedText,
    GisEpsgNoLayer,
    GisEpsgNoReference,
    GisEpsgNotOurs, // field: the layer's EPSG code, 0 when it has none
    // The grid export: path is the export folder; `detail` the file, portion, format or
    // folder named, a line break, GDAL's reason; field 1 once files were being moved in.
    GisExportNothing,
    GisExportWrite,
    GisExportWriteSystem, // sysErrno
    GisExportNoDriver,
    GisExportNoNodes,
    GisExportSyncFiles, // sysErrno
    GisExportScratch,   // sysErrno
    GisExportFolderInTheWay,
    GisExportMove, // sysErrno
    GisExportInterrupted,
    GisExportIncomplete,
};

// Which library reports a code.
enum class ErrorArea : std::uint8_t { None, Convert, Io, Batch, Gis };
constexpr ErrorArea areaOf(ErrorCode c) {
    const auto n = static_cast<std::uint16_t>(c);
    return n >= 400 ? ErrorArea::Gis
         : n >= 300 ? ErrorArea::Batch
         : n >= 200 ? ErrorArea::Io
         : n >= 100 ? ErrorArea::Convert
                    : ErrorArea::None;
}

struct Error {
    ErrorCode code = ErrorCode::None;
    std::string path;  // the file or folder concerned (empty: none, or standard input/output)
    int sysErrno = 0;  // errno of the system call that failed, 0 when none did
    long line = 0;     // line of a text file, row of a sheet, feature of a layer (1-based; 0: none)
    int field = 0;     // which value of a point or which column, as the code defines it
    // What the words need besides: another library's own text (GDAL's, libzip's), a value as
    // read, a second path. Never Italian words of this program.
    std::string detail;

    explicit operator bool() const { return code != ErrorCode::None; }
    friend bool operator==(const Error&, const Error&) = default;
};

// A value or the Error that prevented it: the one result type of the libraries.
template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

// A Result without a value: success, or an Error.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }

private:
    Error error_;
};
using Status = Result<void>;

} // namespace dormal
