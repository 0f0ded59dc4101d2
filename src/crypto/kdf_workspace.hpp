#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brindlex::crypto {

// Argon2 working memory that several derivations in a row use in turn, so that only the first one
// pays for faulting in fresh pages (the kernel zeroes each one on first touch). Sign-in and vault
// creation each hold one for their two derivations. Whatever a derivation wrote is wiped when that derivation
// ends, so between derivations and at unmapping the mapping holds only zeros.
//
// Owned by its caller, for one thread at a time; movable, not copyable. Empty until first used.
class KdfWorkspace {
public:
    KdfWorkspace() = default;
    ~KdfWorkspace();
    KdfWorkspace(KdfWorkspace&& other) noexcept;
    KdfWorkspace& operator=(KdfWorkspace&& other) noexcept;
    KdfWorkspace(const KdfWorkspace&) = delete;
    KdfWorkspace& operator=(const KdfWorkspace&) = delete;

    // At least `bytes` of working memory for one derivation, holding only zeros; nullptr when it
    // cannot be mapped. A mapping too small is replaced by one of `bytes`, never overrun. Pair every
    // successful call with wipe().
    std::uint8_t* acquire(std::size_t bytes);
    // Wipes what the last acquire() handed out.
    void wipe();

    // The whole mapping (empty when none), for checking that no derivation leaves anything behind.
    std::span<const std::uint8_t> contents() const { return {data_, size_}; }

private:
    void release();

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t in_use_ = 0; // bytes handed out and not wiped yet
};

// Wipes a workspace's memory when the derivation using it leaves its scope, however it leaves.
class KdfWorkspaceWipe {
public:
    explicit KdfWorkspaceWipe(KdfWorkspace& workspace) : workspace_(workspace) {}
    ~KdfWorkspaceWipe() { workspace_.wipe(); }
    KdfWorkspaceWipe(const KdfWorkspaceWipe&) = delete;
    KdfWorkspaceWipe& operator=(const KdfWorkspaceWipe&) = delete;

private:
    KdfWorkspace& workspace_;
};

} // namespace brindlex::crypto
