#pragma once

// How often the shell loads a page again after its web process ended: a process that keeps ending
// (a page that runs out of memory at once, a machine that kills it) would otherwise be restarted
// for ever. Free of GTK and WebKit, and given the time, so it can be checked without either.

#include <chrono>
#include <cstddef>
#include <vector>

namespace brindlex::shell {

class RestartBudget {
public:
    using Clock = std::chrono::steady_clock;

    // At most `restarts` restarts within any `window`.
    RestartBudget(std::size_t restarts, Clock::duration window) : restarts_(restarts), window_(window) {
        granted_.reserve(restarts);
    }

    std::size_t restarts() const { return restarts_; }

    // A process ended at `now`: true (and counted) when fewer than `restarts` restarts were granted
    // within `window` before it, false when the page is to be given up.
    bool take(Clock::time_point now) {
        std::erase_if(granted_, [&](Clock::time_point at) { return now - at >= window_; });
        if (granted_.size() >= restarts_) {
            return false;
        }
        granted_.push_back(now);
        return true;
    }

private:
    std::size_t restarts_;
    Clock::duration window_;
    std::vector<Clock::time_point> granted_; // oldest first, all within the window
};

} // namespace brindlex::shell
