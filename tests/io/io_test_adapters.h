#pragma once
// The readers and writers as the io tests drive them: an opening that fails gives the words
// the user reads, and a writer's step that fails is a test failure.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dormal/io/data_source.h"
#include "dormal/io/result_writer.h"
#include "dormal/text_it/error_words.h"

namespace dormal::testing_io {

// The opened source, or null with `failure` set to the message of why not.
inline std::unique_ptr<DataSource> opened(Result<std::unique_ptr<DataSource>> r, Message& failure) {
    if (!r) {
        failure = messageOf(r.error());
        return nullptr;
    }
    return std::move(r.value());
}

// A writer's step that must succeed.
inline void must(const Status& s) {
    if (!s) {
        ADD_FAILURE() << joinedText(messageOf(s.error()));
    }
}

// A result file writer that must be made.
inline std::unique_ptr<ResultWriter> fileWriter(const std::string& path, DataFileType type) {
    auto r = makeResultFileWriter(path, type);
    if (!r) {
        ADD_FAILURE() << joinedText(messageOf(r.error()));
        return nullptr;
    }
    return std::move(r.value());
}

} // namespace dormal::testing_io
