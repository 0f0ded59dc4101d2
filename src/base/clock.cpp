#include "base/clock.hpp"

#include <atomic>
#include <chrono>

namespace brindlex::base {
namespace {

std::int64_t system_seconds() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // floor, not truncation: a clock before 1970 must give the second it falls in.
    return std::chrono::floor<std::chrono::seconds>(since_epoch).count();
}

// The one replaceable piece of process state outside AppState: the test seam for time.
std::atomic<ClockSource> clock_source{nullptr};

} // namespace

std::int64_t now_unix_seconds() {
    const ClockSource source = clock_source.load(std::memory_order_relaxed);
    return source != nullptr ? source() : system_seconds();
}

void set_clock_source_for_testing(ClockSource source) {
    clock_source.store(source, std::memory_order_relaxed);
}

} // namespace brindlex::base
