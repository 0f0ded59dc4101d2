/*
 * Runs a function in a forked child and returns, through a pipe, the text it produced. When the
 * child does not exit with 0, the child's wait status is added to that text.
 */
#include "support/child_process.hpp"

#include <cstdlib>
#include <exception>
#include <sys/wait.h>
#include <unistd.h>

namespace brindlex::testing {

std::string text_from_child(const std::function<std::string()>& body) {
    int ends[2];
    if (::pipe(ends) != 0) {
        return "pipe failed";
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return "fork failed";
    }
    if (child == 0) {
        ::close(ends[0]);
        std::string text;
        // An exception becomes text, so it does not unwind out of the child into the parent's
        // copied test code.
        try {
            text = body();
        } catch (const std::exception& error) {
            text = std::string("threw: ") + error.what();
        }
        // A write may be partial, so this loops until everything is written and gives up on an
        // error.
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t written = ::write(ends[1], text.data() + at, text.size() - at);
            if (written <= 0) {
                break;
            }
            at += static_cast<std::size_t>(written);
        }
        // No exit handlers: the parent's test framework and its files belong to the parent.
        std::_Exit(0);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[512];
    // The parent closed its write end first, so read returns 0 once the child exits and the loop
    // ends.
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return text + " (the child ended with status " + std::to_string(status) + ")";
    }
    return text;
}

} // namespace brindlex::testing
