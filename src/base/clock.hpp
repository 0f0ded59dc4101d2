#pragma once

#include <cstdint>

namespace brindlex::base {

// Whole seconds since 1970-01-01 UTC; negative when the system clock reads earlier.
// Every read of the time in the system goes through here so that tests can fix or step it.
std::int64_t now_unix_seconds();

// Replaces the time source; nullptr restores the system clock. For tests only.
using ClockSource = std::int64_t (*)();
void set_clock_source_for_testing(ClockSource source);

} // namespace brindlex::base
