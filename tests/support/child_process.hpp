#pragma once

#include <functional>
#include <string>

namespace brindlex::testing {

// Runs `body` in a forked copy of the test process, for steps that change the whole process for
// good (limits, credentials, the dumpable flag), and returns the text it produced. A child that
// throws, crashes or ends otherwise gives a text that says so.
std::string text_from_child(const std::function<std::string()>& body);

} // namespace brindlex::testing
