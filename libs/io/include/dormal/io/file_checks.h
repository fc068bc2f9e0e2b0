#pragma once
// The checks every run makes of its files before it reads or writes anything: a data file
// and a result file are named, they are not the same file, the result is none of the grid
// portion files nor any file the input is read from, and the result's place holds no
// folder, device or pipe. "-" names a standard stream, never a file on disk.

#include <string>
#include <vector>

#include "dormal/convert/error.h"

namespace dormal {

// Whether two paths name the same file: equal ignoring case, the same file on disk (hard
// links, symbolic links), or the same place once "." and ".." and links are resolved.
bool sameFile(const std::string& a, const std::string& b);

// The names of a run, in order: no data file (NoDataFile), no result file (NoResultFile),
// the same file (DataIsResult), then a result that is one of the grid portion files
// `gridPaths` (ResultIsGrid, detail: that grid file; empty paths are skipped). The Error's
// path is the result path.
Status checkRunFiles(const std::string& dataPath, const std::string& resultPath,
                     const std::vector<std::string>& gridPaths = {});

// The result is written beside its place and renamed over it: a place that holds something
// other than a regular file (a folder, a device, a pipe) is refused (ResultNotRegular). For
// standard output ("-") the caller does not ask.
Status checkResultPlace(const std::string& resultPath);

// None of the files a result is written as (`resultFiles`) may be, by identity (device and
// inode), one of the files the input is read from (`inputFiles`): ResultIsInput, path the
// result file, detail the input file. Files that do not exist are skipped.
Status checkResultNotInput(const std::vector<std::string>& inputFiles, const std::vector<std::string>& resultFiles);

} // namespace dormal
