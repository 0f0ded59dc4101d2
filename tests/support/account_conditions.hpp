#pragma once

// Conditions of a real user's machine that a test puts in place on purpose, each inside a forked
// child so that the test process itself keeps its account, capabilities and mounts.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace brindlex::testing {

// The account "nobody": the other account of the machine, for files that are not the program's.
inline constexpr uid_t other_account = 65534;

bool is_administrator();

// Makes `path` (and everything under it) belong to `other_account`. Only the administrator can;
// false otherwise.
bool give_to_other_account(const std::filesystem::path& path);

// Runs `body` in a child as an account that is not the administrator: `other_account` when the
// tests run as the administrator (give it the files first), the test's own account otherwise.
std::string run_as_ordinary_account(const std::function<std::string()>& body);

// The text a child gives when the machine does not let it hide /proc.
inline constexpr std::string_view proc_not_hidden = "cannot hide /proc: ";

// Runs `body` in a child that sees no /proc (an empty file system mounted over it in a mount
// namespace of its own, inside a user namespace when the tests do not run as the administrator) and
// holds no capability, as an ordinary account in a container or a chroot without /proc. The files
// the test made keep their owner: the child's account owns them.
std::string run_without_proc(const std::function<std::string()>& body);

// As run_without_proc, with /proc in place: the same account and capabilities, for comparison.
std::string run_without_capabilities(const std::function<std::string()>& body);

} // namespace brindlex::testing
