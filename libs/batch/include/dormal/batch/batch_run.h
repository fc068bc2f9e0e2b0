#pragma once
// The batch run: file checks, reading, converting and writing every point, and the counts
// of its summary.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dormal/convert/error.h"
#include "dormal/io/data_source.h"
#include "dormal/convert/point_conversion.h"
#include "dormal/io/result_writer.h"

namespace dormal {

inline constexpr long kWindowPointLimit = 50000;

struct BatchRequest {
    ConversionContext ctx;
    DataFileType type = DataFileType::Excel;
    std::string dataPath;   // "-" reads standard input (ASCII)
    std::string resultPath; // "-" writes standard output (ASCII)
    char decimalSeparator = '.';
    long maxPoints = kWindowPointLimit; // 0: no limit (batch converter)
    long blockSize = 0;                 // points read before converting/writing; 0: all at once
    // With blocks: the batch converter's pipeline. This thread reads; `workers` threads
    // convert blocks; a writing thread writes them in the order they were read. Results,
    // reading errors (reported on this thread as they are read) and counts are those of a
    // run on one thread. Progress then comes once a block, total 0. Without blocks (the
    // window's run), the whole file is read and judged on this thread first, then converted
    // and written by the same pipeline, progress once a block with the total.
    bool overlapWriting = false;
    int workers = 0; // conversion threads of the pipeline; 0: one for each core
    bool allowStreams = false; // ASCII data from pipes, FIFOs, devices (the batch converter)
    // Values that cannot be a point on the Earth are reading errors (PointValueCheck). Off:
    // every value goes to the conversion as read.
    bool checkValues = true;
    // DataFileType::Gis only. Delimited text: the columns of name, North (latitude), East
    // (longitude) and, with heights, height, each a header name or a 1-based column number;
    // empty: columns 1, 2, 3 and 4. `gisDelimiter` 0: found on the first line; ',', ';' or
    // '\t': the file's delimiter, and a text result's.
    std::vector<std::string> gisColumns;
    char gisDelimiter = 0;
    // DataFileType::Gis only. The input layers to convert (empty: every layer); the name of
    // the output layer (empty: the input layer's; one layer only); `gisUpdate`: a GeoPackage
    // result that exists keeps its other layers, the converted ones are added or replaced.
    std::vector<std::string> gisLayers;
    std::string gisLayerName;
    bool gisUpdate = false;
    // The EPSG code each side was named by, 0 when named by words. DataFileType::Gis: a
    // ROMA40 geographic side named 4806 reads or writes longitudes from Monte Mario (layers
    // otherwise hold them from Greenwich, 4265). The other types take 4265 through
    // ctx.inputLonFromGreenwich and ctx.outputLonFromGreenwich.
    int inputEpsg = 0;
    int outputEpsg = 0;
};

// A reading error as the readers report it (the line dropped, and why), given to the caller
// to show; the run goes on.
using ReadingError = Error;

struct BatchCallbacks {
    // A reading error (shown as it happens; the run goes on).
    std::function<void(const ReadingError&)> onReadingError;
    // Progress while writing: done points, total (0 when not known in advance). Both
    // callbacks are called on the thread that called runBatch.
    std::function<void(long done, long total)> onProgress;
};

enum class BatchStatus { Completed, Refused, Failed };

// A GIS result's field whose values the format could not hold as they were.
struct FieldChange {
    enum class Kind { Renamed, AsText, Cut, Dropped };
    Kind kind = Kind::Renamed;
    std::string layer;   // the result layer, when the run writes more than one
    std::string field;   // the field's name in the input
    std::string newName; // Renamed: its name in the result
    long count = 0;      // the values written as text, cut or left empty
};

// How a run ended, as data; the words are text_it's (batchOutcomeMessage in
// dormal/text_it/batch_words.h).
struct BatchOutcome {
    BatchStatus status = BatchStatus::Failed;
    Error error; // the refusal or failure (None when Completed)
    long pointCount = 0;
    long outsideCount = 0;
    long readingErrorCount = 0; // data lines (rows) refused with a reading error
    // GIS results: values and fields the result's format could not hold as they were
    // (cut, written as text, renamed, left empty); the summary says which.
    long changedValueCount = 0;
    long noGeometryCount = 0; // GIS: features without geometry, written without one
    long leftOutCount = 0;    // GIS: features a drawing could not hold without geometry
    std::vector<FieldChange> fieldChanges;
    // What the summary tells besides the counts: the run changed system (so points may be
    // outside the grid), and its heights are geoid heights of the global model.
    bool betweenSystems = false;
    bool globalGeoidHeights = false;
    // Standard output ("-") already received part of the report when the run stopped.
    bool partialOutput = false;
    // With a working set (ctx.set): points converted by each portion, in set order.
    std::vector<long> pointsPerPortion;
};

// The file checks of a request (dormal/io/file_checks.h: checkRunFiles), the grid files
// being the loaded portion's and, with a working set, every portion's.
Status checkBatchFiles(const BatchRequest& req);

// Sets what a completed run's summary tells besides the counts (betweenSystems,
// globalGeoidHeights), for the runs that read through other paths.
void setSummaryFacts(const BatchRequest& req, BatchOutcome& outcome);

// The whole batch after the common checks: file checks (the grid file is the loaded
// portion's sourcePath; with a working set, every portion's), read, convert, write, summary.
BatchOutcome runBatch(const BatchRequest& req, const BatchCallbacks& cb = {});

} // namespace dormal
