// The bound on loading a page again after its web process ended: three restarts within any minute,
// counted over a sliding minute, not per calendar minute.

#include "shell/restart_budget.hpp"

#include <gtest/gtest.h>
#include <string>

namespace brindlex::shell {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The answers to ends at the given seconds (from an arbitrary start), as "+" (restart) and "-".
std::string answers(std::initializer_list<milliseconds> ends) {
    RestartBudget budget(3, seconds(60));
    const RestartBudget::Clock::time_point start{};
    std::string out;
    for (milliseconds at : ends) {
        out += budget.take(start + at) ? '+' : '-';
    }
    return out;
}

TEST(RestartBudget, ThreeRestartsInAnyMinuteThenNoneUntilTheOldestIsAMinuteOld) {
    const struct {
        const char* name;
        std::initializer_list<milliseconds> ends;
        const char* expected;
    } cases[] = {
        {"three at once", {seconds(0), seconds(0), seconds(0)}, "+++"},
        {"the fourth within the minute", {seconds(0), seconds(1), seconds(2), seconds(3)}, "+++-"},
        {"the fourth just inside the minute",
         {seconds(0), seconds(1), seconds(2), milliseconds(59999)},
         "+++-"},
        {"the fourth a minute after the first", {seconds(0), seconds(1), seconds(2), seconds(60)}, "++++"},
        // A refused end is not counted: the budget frees up as the granted ones age.
        {"refused, then the oldest ages out",
         {seconds(0), seconds(10), seconds(20), seconds(30), seconds(61), seconds(62)},
         "+++-+-"},
        {"far apart, for ever",
         {seconds(0), seconds(100), seconds(200), seconds(300), seconds(400)},
         "+++++"},
        {"a slow crash loop keeps going",
         {seconds(0), seconds(25), seconds(50), seconds(75), seconds(100)},
         "+++++"},
        {"a fast one after a slow one stops", {seconds(0), seconds(25), seconds(50), seconds(51)}, "+++-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answers(c.ends), c.expected) << c.name;
    }
}

} // namespace
} // namespace brindlex::shell
