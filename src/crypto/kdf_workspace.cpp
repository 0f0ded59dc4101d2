#include "crypto/kdf_workspace.hpp"

#include "crypto/working_memory.hpp"

#include <openssl/crypto.h>
#include <utility>

namespace brindlex::crypto {

KdfWorkspace::~KdfWorkspace() {
    release();
}

KdfWorkspace::KdfWorkspace(KdfWorkspace&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      in_use_(std::exchange(other.in_use_, 0)) {}

KdfWorkspace& KdfWorkspace::operator=(KdfWorkspace&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        in_use_ = std::exchange(other.in_use_, 0);
    }
    return *this;
}

std::uint8_t* KdfWorkspace::acquire(std::size_t bytes) {
    wipe(); // a derivation that skipped its wipe leaves nothing for the next one either
    if (bytes == 0) {
        return nullptr;
    }
    if (bytes > size_) {
        release();
        data_ = map_working_memory(bytes);
        if (data_ == nullptr) {
            return nullptr;
        }
        size_ = bytes;
    }
    in_use_ = bytes;
    return data_;
}

void KdfWorkspace::wipe() {
    if (in_use_ != 0) {
        OPENSSL_cleanse(data_, in_use_);
        in_use_ = 0;
    }
}

void KdfWorkspace::release() {
    // Only zeros are left once wiped, so there is nothing more to clear before unmapping.
    wipe();
    unmap_working_memory(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

} // namespace brindlex::crypto
