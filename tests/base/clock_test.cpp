/*
 * Checks that FixedClock pins now_unix_seconds, even to a negative time, steps it by advance, then
 * restores the system clock once destroyed.
 */
#include "base/clock.hpp"
#include "support/fixed_clock.hpp"

#include <gtest/gtest.h>

namespace brindlex {
namespace {

TEST(Clock, FixedClockPinsAndStepsTimeThenRestoresSystemClock) {
    {
        testing::FixedClock clock(-5);
        EXPECT_EQ(base::now_unix_seconds(), -5);
        clock.advance(65);
        EXPECT_EQ(base::now_unix_seconds(), 60);
    }
    EXPECT_GT(base::now_unix_seconds(), 1'700'000'000);
}

} // namespace
} // namespace brindlex
