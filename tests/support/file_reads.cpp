#include "support/file_reads.hpp"

#include <array>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace brindlex::testing {
namespace {

using PreadCall = ssize_t (*)(int, void*, size_t, off_t);
using ReadCall = ssize_t (*)(int, void*, size_t);

// The engine calls plain functions, so what they count lives here, for the one counter at a time.
struct Counts {
    bool armed = false;
    ino_t inode = 0;
    dev_t device = 0;
    long file = 0;
    long others = 0;
    std::array<std::pair<int, bool>, 32> known{}; // descriptor -> whether it reads the file
    std::size_t known_count = 0;
    PreadCall pread = nullptr;
    PreadCall pread64 = nullptr;
    ReadCall read = nullptr;
};
Counts counts;

void count(int descriptor) {
    for (std::size_t i = 0; i < counts.known_count; ++i) {
        if (counts.known[i].first == descriptor) {
            ++(counts.known[i].second ? counts.file : counts.others);
            return;
        }
    }
    struct stat status {};
    const bool file =
        fstat(descriptor, &status) == 0 && status.st_ino == counts.inode && status.st_dev == counts.device;
    if (counts.known_count < counts.known.size()) {
        counts.known[counts.known_count++] = {descriptor, file};
    }
    ++(file ? counts.file : counts.others);
}

ssize_t counted_pread(int descriptor, void* buffer, size_t size, off_t offset) {
    count(descriptor);
    return counts.pread(descriptor, buffer, size, offset);
}
ssize_t counted_pread64(int descriptor, void* buffer, size_t size, off_t offset) {
    count(descriptor);
    return counts.pread64(descriptor, buffer, size, offset);
}
ssize_t counted_read(int descriptor, void* buffer, size_t size) {
    count(descriptor);
    return counts.read(descriptor, buffer, size);
}

sqlite3_vfs* unix_files() {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs == nullptr || vfs->iVersion < 3 || vfs->xSetSystemCall == nullptr) {
        throw std::runtime_error("the engine's file layer has no replaceable system calls");
    }
    return vfs;
}

// Replaces the call `name` when the engine has it, keeping the original in `original`.
template <class Call> void replace(sqlite3_vfs* vfs, const char* name, Call& original, Call counted) {
    if (sqlite3_syscall_ptr current = vfs->xGetSystemCall(vfs, name)) {
        original = reinterpret_cast<Call>(current);
        vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(counted));
    }
}

} // namespace

EngineFileReads::EngineFileReads(const std::filesystem::path& file) {
    if (counts.armed) {
        throw std::logic_error("the engine's reads are counted already");
    }
    struct stat status {};
    if (stat(file.c_str(), &status) != 0) {
        throw std::runtime_error("no file to count the reads of: " + file.string());
    }
    counts = Counts{};
    counts.armed = true;
    counts.inode = status.st_ino;
    counts.device = status.st_dev;
    sqlite3_vfs* vfs = unix_files();
    replace(vfs, "pread", counts.pread, &counted_pread);
    replace(vfs, "pread64", counts.pread64, &counted_pread64);
    replace(vfs, "read", counts.read, &counted_read);
}

EngineFileReads::~EngineFileReads() {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    for (const char* name : {"pread", "pread64", "read"}) {
        // A null call puts the engine's own back.
        if (vfs->xGetSystemCall(vfs, name) != nullptr) {
            vfs->xSetSystemCall(vfs, name, nullptr);
        }
    }
    counts.armed = false;
}

long EngineFileReads::of_file() const {
    return counts.file;
}

long EngineFileReads::of_other_files() const {
    return counts.others;
}

} // namespace brindlex::testing
