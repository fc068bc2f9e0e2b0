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

    // batch: the batch run and its file checks (300-399)
    BatchFirst = 300,

    // gis: GIS layers and the grid export (400-499)
    GisFirst = 400,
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
