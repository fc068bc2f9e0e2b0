#include "dormal/batch/batch_run.h"


#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "dormal/convert/transformer.h"
#include "dormal/io/file_checks.h"

namespace dormal {

namespace {

// What stopped a run.
struct Stop {
    Stop() = default;
    Stop(Error e) : error(std::move(e)) {}
    Error error;
};

Error errorOf(ErrorCode code, std::string path = {}) {
    Error e;
    e.code = code;
    e.path = std::move(path);
    return e;
}

// A writer's failure, carried out of the passes to the run's outcome.
struct WriteFailed {
    Error error;
};
void throwIfFailed(Status s) {
    if (!s) {
        throw WriteFailed{s.error()};
    }
}


// Whether the portion, or any portion of the working set, holds global-model geoid heights.
bool anyGlobalGeoid(const ConversionContext& ctx) {
    if (ctx.set != nullptr) {
        for (std::size_t i = 0; i < ctx.set->size(); ++i) {
            if (ctx.set->portion(i).globalGeoid != 0) {
                return true;
            }
        }
        return false;
    }
    return ctx.portion != nullptr && ctx.portion->globalGeoid != 0;
}

enum class ReadState { More, End, Failure };

// Reads points into pts[0..] until `limit` points are held (limit 0: no limit) or the file
// ends. Reading errors go to the callback as they happen and are counted in
// `readingErrors`. The vector's strings are reused.
ReadState readPoints(DataSource& src, ReadEvent& ev, std::vector<DataPoint>& pts, std::size_t& n, std::size_t limit,
                     const BatchCallbacks& cb, Stop& failure, long& readingErrors) {
    n = 0;
    while (limit == 0 || n < limit) {
        src.next(ev);
        switch (ev.kind) {
        case ReadEvent::Kind::Point:
            if (n < pts.size()) {
                pts[n] = ev.point;
            } else {
                pts.push_back(ev.point);
            }
            ++n;
            break;
        case ReadEvent::Kind::ReadingError:
            ++readingErrors;
            if (cb.onReadingError) {
                cb.onReadingError(ev.error);
            }
            break;
        case ReadEvent::Kind::End:
            return ReadState::End;
        case ReadEvent::Kind::Failure:
            failure = Stop(ev.error);
            return ReadState::Failure;
        }
    }
    return ReadState::More;
}

// Points read together, and their results.
struct Block {
    std::vector<DataPoint> pts;
    std::vector<PointResult> res;
    std::size_t n = 0;
    // Set by the conversion: points outside the grid before the point that failed (all of
    // them when none did), and that point's index (n when none).
    long outside = 0;
    std::size_t failedAt = 0;
    // With a working set: the points each portion converted, in set order.
    std::vector<long> perPortion;
};

// Converts the points of a block, stopping at the first point that cannot be computed.
void convertPoints(const BatchRequest& req, Block& b) {
    if (b.res.size() < b.n) {
        b.res.resize(b.n);
    }
    b.outside = 0;
    b.failedAt = b.n;
    b.perPortion.assign(req.ctx.set != nullptr ? req.ctx.set->size() : 0, 0);
    const Transformer t = Transformer::over(req.ctx, RunKind::Batch);
    const CoordKind inKind = req.ctx.sel.inputKind, outKind = req.ctx.sel.outputKind;
    for (std::size_t i = 0; i < b.n; ++i) {
        const DataPoint& p = b.pts[i];
        b.res[i] = shownResult(outKind, t.transform(pointFromSexagesimal(inKind, {p.first, p.second, p.height})));
        const PointStatus st = b.res[i].status;
        if (b.res[i].portionIndex >= 0) {
            ++b.perPortion[static_cast<std::size_t>(b.res[i].portionIndex)];
        }
        if (st == PointStatus::OutsideGrid) {
            ++b.outside;
        } else if (st != PointStatus::Converted) {
            b.failedAt = i;
            return;
        }
    }
}

// Adds a converted block to the counts. Returns false (with `failure`) when one of its points
// could not be computed; the points outside the grid before it are counted.
bool countBlock(const Block& b, BatchOutcome& out, Error& failure) {
    out.outsideCount += b.outside;
    if (out.pointsPerPortion.size() < b.perPortion.size()) {
        out.pointsPerPortion.resize(b.perPortion.size(), 0);
    }
    for (std::size_t i = 0; i < b.perPortion.size(); ++i) {
        out.pointsPerPortion[i] += b.perPortion[i];
    }
    if (b.failedAt < b.n) {
        failure = errorOf(ErrorCode::BatchPointNotComputed);
        failure.detail = b.pts[b.failedAt].name;
        return false;
    }
    out.pointCount += static_cast<long>(b.n);
    return true;
}

// Writes the points of a block; with a callback, progress point by point.
void writeBlock(ResultWriter& w, const Block& b, long& written, long total,
                const std::function<void(long, long)>* progress) {
    for (std::size_t i = 0; i < b.n; ++i) {
        throwIfFailed(w.writePoint(b.pts[i], b.res[i]));
        ++written;
        if (progress != nullptr) {
            (*progress)(written, total);
        }
    }
}

using Progress = std::function<void(long, long)>;

// The run's pipeline: the calling thread reads blocks and hands them over in order; a pool
// of workers converts them, any of them any block; one writing thread takes them back in the
// order they were read, counts them and writes them. A ring of blocks bounds the memory: the
// reader waits for a free block when every block is busy. A block whose conversion failed,
// or a writer's failure, stops the writing: later blocks are neither counted nor written, as
// in a run on one thread. Without workers there are no threads: a block handed over is
// converted, counted and written at once on the calling thread, with progress point by point.
// Progress is `progress(points written, total)` (total 0 when not known), on the calling thread.
class Pipeline {
public:
    Pipeline(const BatchRequest& req, std::size_t blockSize, unsigned workers, const Progress* progress, long total)
        : req_(req), blockSize_(blockSize), threadless_(workers == 0),
          blocks_(2 * static_cast<std::size_t>(workers) + 2), state_(blocks_.size(), State::Free),
          progress_(progress), total_(total) {
        for (unsigned i = 0; i < workers; ++i) {
            threads_.emplace_back([this] { convertLoop(); });
        }
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    ~Pipeline() {
        {
            const std::lock_guard<std::mutex> lock(m_);
            closing_ = true;
            stopped_ = true;
        }
        notifyEveryone();
        for (std::thread& t : threads_) {
            t.join();
        }
    }

    // A free block for the reader (the oldest free one, in ring order); null once the
    // writing stopped. Blocks until one is free. A block gets its room for points when it is
    // first used: a short file touches one block's memory, not the ring's.
    Block* nextFree() {
        Block* b = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_);
            const std::size_t slot = slotOf(readSeq_);
            readerCv_.wait(lock, [&] { return stopped_ || state_[slot] == State::Free; });
            if (stopped_) {
                return nullptr;
            }
            b = &blocks_[slot];
        }
        if (b->pts.size() < blockSize_) {
            b->pts.resize(blockSize_); // a free block is the reader's alone
        }
        return b;
    }

    // Hands the block from nextFree() over, filled with b.n > 0 points. The first block
    // starts the writing thread, on `writer`; without workers, the block is done here.
    void submit(ResultWriter& writer) {
        if (threadless_) {
            doHere(writer);
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(m_);
            state_[slotOf(readSeq_)] = State::Read;
            ++readSeq_;
        }
        if (!writerStarted_) {
            threads_.emplace_back([this, &writer] { writeLoop(writer); });
            writerStarted_ = true;
        }
        workerCv_.notify_one();
    }

    // Waits until every block handed over is written, or the writing stopped.
    void drain() {
        std::unique_lock<std::mutex> lock(m_);
        readerCv_.wait(lock, [&] { return stopped_ || writtenSeq_ == readSeq_; });
    }

    // Reports progress once for every block the writing thread wrote since the last call.
    void reportProgress() {
        if (progress_ == nullptr) {
            return;
        }
        std::vector<long> marks;
        {
            const std::lock_guard<std::mutex> lock(m_);
            marks.swap(progressMarks_);
        }
        for (const long w : marks) {
            (*progress_)(w, total_);
        }
    }

    // After drain(): the counts of the blocks written, and what stopped the writing.
    const BatchOutcome& counts() const { return counts_; }
    std::exception_ptr error() const { return error_; }
    const std::optional<Error>& failure() const { return failure_; }

private:
    enum class State { Free, Read, Converting, Converted };

    std::size_t slotOf(long seq) const { return static_cast<std::size_t>(seq % static_cast<long>(blocks_.size())); }

    // Each kind of thread waits on its own condition: a change wakes only the thread that
    // can go on (a thread woken for nothing costs a context switch). A stop wakes them all.
    void notifyEveryone() {
        readerCv_.notify_all();
        workerCv_.notify_all();
        writerCv_.notify_all();
    }

    void convertLoop() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            workerCv_.wait(lock, [&] { return closing_ || convertSeq_ < readSeq_; });
            if (closing_) {
                return;
            }
            const std::size_t slot = slotOf(convertSeq_++);
            state_[slot] = State::Converting;
            lock.unlock();
            std::exception_ptr error;
            try {
                convertPoints(req_, blocks_[slot]);
            } catch (...) {
                error = std::current_exception(); // memory ran out
            }
            lock.lock();
            state_[slot] = State::Converted;
            if (error && !error_) {
                error_ = error;
                stopped_ = true;
                notifyEveryone();
            } else if (slot == slotOf(writtenSeq_)) {
                writerCv_.notify_one(); // the block the writer waits for
            }
        }
    }

    void writeLoop(ResultWriter& writer) {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            writerCv_.wait(lock, [&] { return stopped_ || state_[slotOf(writtenSeq_)] == State::Converted; });
            if (stopped_) {
                return;
            }
            Block& b = blocks_[slotOf(writtenSeq_)];
            lock.unlock();
            Error failure;
            std::exception_ptr error;
            const bool counted = countBlock(b, counts_, failure);
            if (counted) {
                try {
                    writeBlock(writer, b, written_, 0, nullptr);
                } catch (...) {
                    error = std::current_exception();
                }
            }
            lock.lock();
            settle(counted, std::move(failure), error);
            if (stopped_) {
                notifyEveryone();
            } else {
                progressMarks_.push_back(written_);
                readerCv_.notify_one(); // a free block, or the last one written
            }
        }
    }

    // Without workers: converts, counts and writes the block handed over, on this thread.
    void doHere(ResultWriter& writer) {
        Block& b = blocks_[slotOf(readSeq_)];
        Error failure;
        std::exception_ptr error;
        bool counted = false;
        try {
            convertPoints(req_, b);
            counted = countBlock(b, counts_, failure);
            if (counted) {
                writeBlock(writer, b, written_, total_, progress_);
            }
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(m_);
        ++readSeq_;
        settle(counted, std::move(failure), error);
    }

    // Under the lock, the end of the block being written: written (its block free again), or
    // what stops the writing.
    void settle(bool counted, Error failure, std::exception_ptr error) {
        if (error) {
            if (!error_) {
                error_ = error;
            }
            stopped_ = true;
        } else if (!counted) {
            failure_ = std::move(failure);
            stopped_ = true;
        } else {
            state_[slotOf(writtenSeq_)] = State::Free;
            ++writtenSeq_;
        }
    }

    const BatchRequest& req_;
    std::size_t blockSize_;
    bool threadless_;
    std::vector<Block> blocks_;
    std::vector<State> state_;
    std::vector<std::thread> threads_;
    bool writerStarted_ = false;
    std::mutex m_;
    std::condition_variable readerCv_; // the reading thread: a free block, or all written
    std::condition_variable workerCv_; // the workers: a block read
    std::condition_variable writerCv_; // the writing thread: its next block converted
    long readSeq_ = 0;    // blocks handed over
    long convertSeq_ = 0; // blocks taken by a worker
    long writtenSeq_ = 0; // blocks written
    bool stopped_ = false;
    bool closing_ = false;
    std::vector<long> progressMarks_;
    const Progress* progress_;
    long total_;
    long written_ = 0; // points written: the writing thread's (or, without workers, the caller's)
    BatchOutcome counts_;
    std::optional<Error> failure_;
    std::exception_ptr error_;
};

BatchOutcome failed(Stop stop, BatchStatus s = BatchStatus::Failed) {
    BatchOutcome o;
    o.status = s;
    o.error = std::move(stop.error);
    return o;
}

// Keeps the counts so far in a failed outcome.
BatchOutcome stoppedWith(const BatchOutcome& counts, Stop stop) {
    BatchOutcome o = failed(std::move(stop));
    o.pointCount = counts.pointCount;
    o.outsideCount = counts.outsideCount;
    o.readingErrorCount = counts.readingErrorCount;
    o.pointsPerPortion = counts.pointsPerPortion;
    return o;
}

// The outcome of a run that the exception being handled ended: a write failure or a run
// failure, with the counts so far. Call only inside a catch block; anything that is not a
// standard exception goes on up.
BatchOutcome stoppedByException(const BatchOutcome& out) {
    try {
        throw;
    } catch (const WriteFailed& e) {
        return stoppedWith(out, e.error);
    } catch (const std::bad_alloc&) {
        return stoppedWith(out, errorOf(ErrorCode::BatchOutOfMemory));
    } catch (const std::exception& e) {
        Error error = errorOf(ErrorCode::BatchRunFailed);
        error.detail = e.what();
        return stoppedWith(out, std::move(error));
    }
}

// The result writer of a run, made when the first point is read, with its header written.
bool startWriter(const BatchRequest& req, std::unique_ptr<ResultWriter>& writer) {
    const bool sameSystem = req.ctx.sel.inputSystem == req.ctx.sel.outputSystem;
    ResultHeader header;
    header.sel = req.ctx.sel;
    header.heights = req.ctx.heights;
    header.portion = sameSystem ? nullptr : req.ctx.portion;
    header.decimalSeparator = req.decimalSeparator;
    header.portionCount = sameSystem || req.ctx.set == nullptr ? 1 : req.ctx.set->size();
    if (req.resultPath == "-") {
        writer = makeAsciiReportWriter(std::cout);
    } else {
        auto made = makeResultFileWriter(req.resultPath, req.type);
        if (!made) {
            throw WriteFailed{made.error()};
        }
        writer = std::move(made.value());
    }
    if (!writer) {
        return false;
    }
    throwIfFailed(writer->writeHeader(header));
    return true;
}

// The end of every pass: no point at all, or the writer's last part.
BatchOutcome finishRun(const BatchRequest& req, BatchOutcome out, std::unique_ptr<ResultWriter>& writer) {
    if (!writer) {
        BatchOutcome o = stoppedWith(out, errorOf(ErrorCode::BatchNoValidPoint));
        o.status = BatchStatus::Refused;
        return o;
    }
    throwIfFailed(writer->finish());
    out.status = BatchStatus::Completed;
    setSummaryFacts(req, out);
    return out;
}

Error tooManyPoints(const BatchRequest& req) {
    Error e = errorOf(ErrorCode::BatchTooManyPoints, req.dataPath);
    e.line = req.maxPoints;
    return e;
}

unsigned workerCount(const BatchRequest& req) {
    return req.workers > 0 ? static_cast<unsigned>(req.workers) : std::max(1U, std::thread::hardware_concurrency());
}

// Points of the pipeline's blocks when the whole file was read first.
constexpr std::size_t kPooledBlock = 4096;

// What stopped a run, the first that counts: a point that could not be computed (an earlier
// block's point comes before anything the reading met later), an exception of the
// conversion or the writing, then what stopped the reading.
struct Ending {
    std::optional<Error> pointFailure;
    std::exception_ptr error;
    std::optional<Stop> stop;
};

// Reads the whole file before anything is converted (the window's run: the file is judged
// whole), one point past the limit at most: enough to refuse it. The writer is made when a
// point was read. What stopped the run, if anything did.
std::optional<Stop> readWholeFile(const BatchRequest& req, const BatchCallbacks& cb, DataSource& src, Block& all,
                                  BatchOutcome& out, std::unique_ptr<ResultWriter>& writer) {
    const std::size_t limit = req.maxPoints > 0 ? static_cast<std::size_t>(req.maxPoints) + 1 : 0;
    ReadEvent ev;
    Stop failure;
    if (readPoints(src, ev, all.pts, all.n, limit, cb, failure, out.readingErrorCount) == ReadState::Failure) {
        return failure;
    }
    if (req.maxPoints > 0 && static_cast<long>(all.n) > req.maxPoints) {
        return Stop(tooManyPoints(req));
    }
    if (all.n > 0 && !writer && !startWriter(req, writer)) {
        return Stop(errorOf(ErrorCode::BatchWriterUnavailable, req.resultPath));
    }
    return std::nullopt;
}

// Hands the points read whole over to the pipeline, `chunk` a block; their names are moved
// out. Stops when the writing stops.
void feedWhole(Pipeline& pipe, Block& all, std::size_t chunk, ResultWriter* writer) {
    for (std::size_t at = 0; at < all.n;) {
        Block* b = pipe.nextFree();
        if (b == nullptr) {
            return; // the writing stopped
        }
        b->n = std::min(chunk, all.n - at);
        if (b->n == all.n) {
            b->pts.swap(all.pts);
        } else {
            for (std::size_t i = 0; i < b->n; ++i) {
                b->pts[i] = std::move(all.pts[at + i]);
            }
        }
        at += b->n;
        pipe.submit(*writer);
        pipe.reportProgress();
    }
}

// Reads the file a block at a time straight into the pipeline's blocks (the batch converter:
// reading errors are reported here, in line order, as they are read). The writer is made
// when the first point is read. What stopped the reading, if anything did.
std::optional<Stop> feedBlocks(const BatchRequest& req, const BatchCallbacks& cb, DataSource& src, Pipeline& pipe,
                               BatchOutcome& out, std::unique_ptr<ResultWriter>& writer) {
    const auto block = static_cast<std::size_t>(req.blockSize);
    ReadEvent ev;
    Stop failure;
    long readSoFar = 0;
    for (;;) {
        Block* b = pipe.nextFree();
        if (b == nullptr) {
            return std::nullopt; // the writing stopped
        }
        const ReadState state = readPoints(src, ev, b->pts, b->n, block, cb, failure, out.readingErrorCount);
        pipe.reportProgress();
        if (state == ReadState::Failure) {
            return failure;
        }
        readSoFar += static_cast<long>(b->n);
        if (req.maxPoints > 0 && readSoFar > req.maxPoints) {
            return Stop(tooManyPoints(req));
        }
        if (b->n > 0) {
            if (!writer && !startWriter(req, writer)) {
                return Stop(errorOf(ErrorCode::BatchWriterUnavailable, req.resultPath));
            }
            pipe.submit(*writer);
        }
        if (state == ReadState::End) {
            return std::nullopt;
        }
    }
}

// Reads, converts and writes every point through the pipeline. The differences between runs
// are the request's: blockSize 0 reads and judges the whole file first, then hands it over
// (progress with the total), otherwise blocks go over as they are read (progress total 0);
// overlapWriting converts on `workers` threads and writes on one more, otherwise everything
// is done on this thread (progress point by point). `writer` is made when the first point
// is read.
BatchOutcome readConvertWrite(const BatchRequest& req, const BatchCallbacks& cb, DataSource& src,
                              std::unique_ptr<ResultWriter>& writer) {
    const bool wholeFile = req.blockSize <= 0;
    const unsigned workers = req.overlapWriting ? workerCount(req) : 0;
    BatchOutcome out;
    try {
        Block all;
        if (wholeFile) {
            if (std::optional<Stop> stop = readWholeFile(req, cb, src, all, out, writer)) {
                return stoppedWith(out, std::move(*stop));
            }
        }
        const std::size_t block = !wholeFile ? static_cast<std::size_t>(req.blockSize) : workers > 0 ? kPooledBlock : 0;
        const Progress* progress = cb.onProgress ? &cb.onProgress : nullptr;
        Ending end;
        std::exception_ptr thrown;
        {
            Pipeline pipe(req, block, workers, progress, wholeFile ? static_cast<long>(all.n) : 0);
            try {
                if (wholeFile) {
                    feedWhole(pipe, all, block != 0 ? block : all.n, writer.get());
                } else {
                    end.stop = feedBlocks(req, cb, src, pipe, out, writer);
                }
            } catch (...) {
                thrown = std::current_exception(); // after the blocks handed over are done
            }
            pipe.drain();
            pipe.reportProgress();
            out.pointCount = pipe.counts().pointCount;
            out.outsideCount = pipe.counts().outsideCount;
            out.pointsPerPortion = pipe.counts().pointsPerPortion;
            end.error = thrown ? thrown : pipe.error();
            end.pointFailure = thrown ? std::nullopt : pipe.failure();
        } // the threads end here, before the writer is used again
        if (end.pointFailure) {
            return stoppedWith(out, std::move(*end.pointFailure));
        }
        if (end.error) {
            std::rethrow_exception(end.error);
        }
        if (end.stop) {
            return stoppedWith(out, std::move(*end.stop));
        }
        return finishRun(req, out, writer);
    } catch (...) {
        return stoppedByException(out);
    }
}

} // namespace

Status checkBatchFiles(const BatchRequest& req) {
    std::vector<std::string> grids;
    if (req.ctx.portion != nullptr) {
        grids.push_back(req.ctx.portion->sourcePath);
    }
    for (std::size_t i = 0; req.ctx.set != nullptr && i < req.ctx.set->size(); ++i) {
        grids.push_back(req.ctx.set->portion(i).sourcePath);
    }
    return checkRunFiles(req.dataPath, req.resultPath, grids);
}

void setSummaryFacts(const BatchRequest& req, BatchOutcome& outcome) {
    outcome.betweenSystems = req.ctx.sel.inputSystem != req.ctx.sel.outputSystem;
    outcome.globalGeoidHeights = req.ctx.heights && anyGlobalGeoid(req.ctx);
}

BatchOutcome runBatch(const BatchRequest& req, const BatchCallbacks& cb) {
    if (Status names = checkBatchFiles(req); !names) {
        return failed(names.error(), BatchStatus::Refused);
    }
    if (req.resultPath != "-") {
        if (Status place = checkResultPlace(req.resultPath); !place) {
            return failed(place.error());
        }
    }

    DataReadOptions opt;
    opt.inputKind = req.ctx.sel.inputKind;
    opt.readHeight = req.ctx.heights;
    opt.allowStreams = req.allowStreams;
    if (req.checkValues) {
        opt.inputSystem = req.ctx.sel.inputSystem;
        opt.inputZone = req.ctx.sel.inputZone;
    }
    std::unique_ptr<DataSource> src;
    if (req.dataPath == "-") {
        src = makeAsciiSource(std::cin, opt);
    } else {
        auto opened = openDataFile(req.dataPath, req.type, opt);
        if (!opened) {
            return failed(Stop(opened.error()));
        }
        src = std::move(opened.value());
    }
    if (!src) {
        return failed(errorOf(ErrorCode::BatchReaderUnavailable));
    }

    // The writer outlives the passes: an unfinished writer leaves the result file as it was
    // when it goes, and it tells afterwards whether standard output received anything.
    std::unique_ptr<ResultWriter> writer;
    BatchOutcome out = readConvertWrite(req, cb, *src, writer);
    if (out.status == BatchStatus::Failed && req.resultPath == "-" && writer && writer->started()) {
        out.partialOutput = true;
    }
    return out;
}

} // namespace dormal
