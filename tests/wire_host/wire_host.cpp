// brindlex-wire-host: the command channel without a window, for tests, fuzzing and outside checks.
//
// Usage: brindlex-wire-host <vault-folder> <ipc-token>
//   Opens (creating when missing) <vault-folder>/vault.db with the real acceptance, dispatcher and
//   commands, this run's token being <ipc-token>, and the page address brindlex://localhost/.
//
// Input (standard input): one line per page message, the text exactly as the page would post it, e.g.
//   {"cmd":"cmd_has_vault","callback":1,"error":2,"__APP_IPC_TOKEN__":"<ipc-token>"}
// or the directive
//   @page <address>        the address of the page posting the following messages
//
// Output (standard output), one line per outcome, flushed after each input line:
//   reply <script>         a reply script the page would run, exactly as built; normally the only
//                          line for a message that got past the token check
//   console <text>         the error entry written to the page's console (e.g. "JSON error: …")
//   dropped <warning>      the message was dropped (token missing or wrong): no reply, nothing run
//   initialized <address>  the page-load notice was taken (the address it reported, maybe empty)
//   page <address>         the @page directive was taken
// A message gets exactly one line; more than one would be a fault. Line breaks inside an output
// text are written as \n and \r. Exit code 0 at the end of the input, 2 on bad usage or a vault
// that cannot be opened.

#include "main/heap_policy.hpp"
#include "wire_host/wire_session.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <openssl/crypto.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// The page's messages carry secrets, and so do the replies: the host reads and writes the streams
// itself rather than through buffered streams, whose buffers would keep the last texts, and wipes
// every byte of its own buffers once a line has been handled.
class LineReader {
public:
    // The next line without its end; false at the end of the input (a last line without a line
    // break is still a line).
    bool next(std::string& line) {
        for (;;) {
            if (const auto end = pending_.find('\n', start_); end != std::string::npos) {
                line.assign(pending_, start_, end - start_);
                start_ = end + 1;
                return true;
            }
            compact();
            char block[65536];
            const ssize_t got = read(STDIN_FILENO, block, sizeof block);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                if (pending_.empty()) {
                    return false;
                }
                line.assign(pending_);
                wipe_pending();
                return true;
            }
            pending_.append(block, static_cast<std::size_t>(got));
            OPENSSL_cleanse(block, static_cast<std::size_t>(got));
        }
    }
    ~LineReader() { wipe_pending(); }

private:
    // Drops the lines already handled, wiping the bytes the move leaves behind.
    void compact() {
        if (start_ == 0) {
            return;
        }
        const std::size_t old_size = pending_.size();
        const std::size_t rest = old_size - start_;
        std::memmove(pending_.data(), pending_.data() + start_, rest);
        OPENSSL_cleanse(pending_.data() + rest, old_size - rest);
        pending_.resize(rest);
        start_ = 0;
    }
    void wipe_pending() {
        OPENSSL_cleanse(pending_.data(), pending_.size());
        pending_.clear();
        start_ = 0;
    }

    std::string pending_;
    std::size_t start_ = 0;
};

// Overwrites the stack below main after each line: acceptance clears what lies below it, and this
// clears the host's own frames above it (the line handling), which an unoptimised build makes large.
[[gnu::noinline, gnu::no_sanitize_address]] void scrub_stack() {
    unsigned char area[192 * 1024];
    OPENSSL_cleanse(area, sizeof area);
}

void wipe(std::string& text) {
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

bool write_all(std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = write(STDOUT_FILENO, text.data(), text.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // As the program does at start.
    brindlex::app::keep_freed_memory();
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <vault-folder> <ipc-token>\n",
                     argc > 0 ? argv[0] : "brindlex-wire-host");
        return 2;
    }
    auto session = brindlex::wire::WireSession::open(argv[1], argv[2]);
    if (!session) {
        std::fprintf(stderr, "%s\n", session.error().c_str());
        return 2;
    }
    LineReader input;
    std::string line;
    while (input.next(line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::vector<std::string> outputs = session->handle_line(line);
        wipe(line);
        bool written = true;
        for (std::string& out : outputs) {
            out += '\n';
            written = written && write_all(out);
            wipe(out);
        }
        outputs = {};
        scrub_stack();
        if (!written) {
            return 0; // the reader is gone
        }
    }
    return 0;
}
