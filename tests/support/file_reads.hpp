#pragma once

#include <filesystem>

namespace brindlex::testing {

// Counts the database engine's reads of one file while it lives: the engine's unix file layer reads
// through a table of system calls that can be replaced, and the replacements count each call, on
// the file and on every other file (its write-ahead log, say). One counter at a time per process.
class EngineFileReads {
public:
    explicit EngineFileReads(const std::filesystem::path& file);
    ~EngineFileReads();
    EngineFileReads(const EngineFileReads&) = delete;
    EngineFileReads& operator=(const EngineFileReads&) = delete;

    long of_file() const;
    long of_other_files() const;
};

} // namespace brindlex::testing
