#include "dormal/io/file_checks.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "dormal/grid/text_encoding.h"

namespace dormal {

namespace fs = std::filesystem;

namespace {

Error refusal(ErrorCode code, const std::string& path, std::string detail = {}) {
    Error e;
    e.code = code;
    e.path = path;
    e.detail = std::move(detail);
    return e;
}

std::optional<std::pair<dev_t, ino_t>> identity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return std::make_pair(st.st_dev, st.st_ino);
}

} // namespace

bool sameFile(const std::string& a, const std::string& b) {
    if (asciiUpperCase(a) == asciiUpperCase(b)) {
        return true;
    }
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) {
        return true;
    }
    ec.clear();
    const fs::path ca = fs::weakly_canonical(a, ec);
    if (ec) {
        return false;
    }
    const fs::path cb = fs::weakly_canonical(b, ec);
    if (ec) {
        return false;
    }
    return asciiUpperCase(ca.string()) == asciiUpperCase(cb.string());
}

Status checkRunFiles(const std::string& dataPath, const std::string& resultPath,
                     const std::vector<std::string>& gridPaths) {
    if (dataPath.empty()) {
        return refusal(ErrorCode::NoDataFile, {});
    }
    if (resultPath.empty()) {
        return refusal(ErrorCode::NoResultFile, {});
    }
    // "-" names a standard stream (input or output), never a file shared with the other side.
    if (dataPath != "-" && resultPath != "-" && sameFile(dataPath, resultPath)) {
        return refusal(ErrorCode::DataIsResult, resultPath, dataPath);
    }
    // The report would replace the grid portion it was computed with.
    for (const std::string& grid : gridPaths) {
        if (!grid.empty() && resultPath != "-" && sameFile(grid, resultPath)) {
            return refusal(ErrorCode::ResultIsGrid, resultPath, grid);
        }
    }
    return {};
}

Status checkResultPlace(const std::string& resultPath) {
    std::error_code ec;
    const fs::file_status st = fs::status(resultPath, ec);
    if (!ec && fs::exists(st) && !fs::is_regular_file(st)) {
        return refusal(ErrorCode::ResultNotRegular, resultPath);
    }
    return {};
}

Status checkResultNotInput(const std::vector<std::string>& inputFiles, const std::vector<std::string>& resultFiles) {
    std::vector<std::pair<std::pair<dev_t, ino_t>, const std::string*>> read;
    for (const std::string& f : inputFiles) {
        if (const auto id = identity(f)) {
            read.emplace_back(*id, &f);
        }
    }
    for (const std::string& f : resultFiles) {
        const auto id = identity(f);
        for (const auto& [inputId, inputPath] : read) {
            if (id && *id == inputId) {
                return refusal(ErrorCode::ResultIsInput, f, *inputPath);
            }
        }
    }
    return {};
}

} // namespace dormal
