#pragma once

#include "base/clock.hpp"

#include <atomic>
#include <cstdint>

namespace brindlex::testing {

// Pins the system clock to a chosen time for the life of the object; set() steps it.
class FixedClock {
public:
    explicit FixedClock(std::int64_t unix_seconds) {
        current().store(unix_seconds);
        base::set_clock_source_for_testing([] { return current().load(); });
    }
    ~FixedClock() { base::set_clock_source_for_testing(nullptr); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    void set(std::int64_t unix_seconds) { current().store(unix_seconds); }
    void advance(std::int64_t seconds) { current().fetch_add(seconds); }

private:
    static std::atomic<std::int64_t>& current() {
        static std::atomic<std::int64_t> value{0};
        return value;
    }
};

} // namespace brindlex::testing
