#include "crypto/random.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <sys/random.h>
#include <unistd.h>

namespace brindlex::crypto {
namespace {

// Reads all of `out` from /dev/urandom; used only where getrandom(2) does not exist.
[[nodiscard]] std::expected<void, RandomSourceError> read_urandom(std::span<std::uint8_t> out) {
    int fd = -1;
    do {
        fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return std::unexpected(RandomSourceError{errno});
    }
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            const int error = got < 0 ? errno : EIO;
            ::close(fd);
            return std::unexpected(RandomSourceError{error});
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return {};
}

[[noreturn]] void fail_generator(const std::string& why) {
    std::fputs(fmt::format("brindlex: generador aleatorio no disponible: {}\n", why).c_str(), stderr);
    std::abort();
}

} // namespace

std::string random_source_error_text(const RandomSourceError& error) {
    return fmt::format("fuente aleatoria del sistema no disponible: {}", std::strerror(error.error_number));
}

std::expected<void, RandomSourceError> os_random_bytes(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        // Flags 0: the urandom pool, blocking only until the kernel has been seeded once at boot.
        const ssize_t got = ::getrandom(out.data() + done, out.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == ENOSYS || errno == EPERM) {
                // Old kernel, or a seccomp filter that refuses the call: the device gives the same pool.
                return read_urandom(out.subspan(done));
            }
            return std::unexpected(RandomSourceError{errno});
        }
        done += static_cast<std::size_t>(got);
    }
    return {};
}

ThreadRng::~ThreadRng() {
    OPENSSL_cleanse(buffer_.data(), buffer_.size());
}

// Bytes come from RAND_priv_bytes: OpenSSL's private DRBG of this thread (not the one that public
// values such as nonces are drawn from), seeded from the operating system and reseeded by OpenSSL on
// its own schedule and after a fork. Consumed bytes are wiped from the block, so a later look at the
// state shows nothing already handed out.
void ThreadRng::refill() {
    if (RAND_priv_bytes(buffer_.data(), static_cast<int>(buffer_.size())) != 1) {
        OPENSSL_cleanse(buffer_.data(), buffer_.size());
        fail_generator(fmt::format("RAND_priv_bytes falló ({:#x})", ERR_get_error()));
    }
    used_ = 0;
}

void ThreadRng::fill(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        if (used_ == buffer_.size()) {
            refill();
        }
        const std::size_t take = std::min(out.size() - done, buffer_.size() - used_);
        std::memcpy(out.data() + done, buffer_.data() + used_, take);
        OPENSSL_cleanse(buffer_.data() + used_, take);
        used_ += take;
        done += take;
    }
}

std::uint64_t ThreadRng::next_u64() {
    std::array<std::uint8_t, 8> bytes{};
    fill(bytes);
    std::uint64_t value = 0;
    for (const std::uint8_t byte : bytes) {
        value = (value << 8) | byte;
    }
    return value;
}

std::uint64_t ThreadRng::uniform_below(std::uint64_t bound) {
    if (bound == 0) {
        return 0;
    }
    // 2^64 mod bound: the values below it are the incomplete last round of residues. Rejecting them
    // leaves a range whose size is a multiple of bound, so every residue is equally likely.
    const std::uint64_t reject_below = (0 - bound) % bound;
    for (;;) {
        const std::uint64_t value = next_u64();
        if (value >= reject_below) {
            return value % bound;
        }
    }
}

ThreadRng& thread_rng() {
    thread_local ThreadRng rng;
    return rng;
}

} // namespace brindlex::crypto
