#pragma once

// How the small targets report a broken promise: the finding's text on standard error, then abort,
// so that libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace brindlex::fuzz {

[[noreturn]] inline void fail(const char* target, const char* what, std::string_view detail) {
    std::fprintf(stderr, "%s: %s: %.*s\n", target, what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

} // namespace brindlex::fuzz
