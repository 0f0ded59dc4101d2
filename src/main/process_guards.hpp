#pragma once

// What the process settles for its files and its memory before anything else runs. The processes
// WebKit starts inherit the mask and the core-size limit; the dumpable flag ends at their exec.

#include <expected>
#include <string>
#include <string_view>

namespace brindlex::app {

// Sets the file-mode creation mask to 077: every file that the process or its children create is
// 0600 at most and every folder 0700, whichever route creates it (a link's target, the engine's side
// files, the web view's storage).
void make_new_files_private();

// Who besides the administrator may read the running process's memory.
enum class MemoryReaders {
    none,      // the shipped program
    same_user, // the end-to-end build, whose memory scan reads the running program
};

struct MemoryGuardError {
    std::string_view call; // the call the system refused
    int error;             // its errno
};

// "<call>: <the system's text>".
std::string memory_guard_error_text(const MemoryGuardError& error);

// No core file, whatever the crash: the core-size limit becomes 0, soft and hard, and every process
// started later inherits it. With MemoryReaders::none the process is also made non-dumpable, so that
// no other process of the same user can trace it or open its /proc memory.
[[nodiscard]] std::expected<void, MemoryGuardError> keep_memory_private(MemoryReaders readers);

} // namespace brindlex::app
