#include "wire_host/host_process.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace brindlex::wire {

std::expected<std::unique_ptr<HostProcess>, std::string>
HostProcess::start(const std::string& program, const std::filesystem::path& vault_folder,
                   const std::string& token) {
    int to_host[2];
    int from_host[2];
    if (::pipe2(to_host, O_CLOEXEC) != 0) {
        return std::unexpected(std::string("pipe failed"));
    }
    if (::pipe2(from_host, O_CLOEXEC) != 0) {
        ::close(to_host[0]);
        ::close(to_host[1]);
        return std::unexpected(std::string("pipe failed"));
    }
    auto host = std::make_unique<HostProcess>(Key{});
    host->input_ = to_host[1];
    host->output_ = from_host[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_host[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_host[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string folder = vault_folder.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()),
                            const_cast<char*>(token.c_str()), nullptr};
    const int rc = posix_spawn(&host->pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_host[0]);
    ::close(from_host[1]);
    if (rc != 0) {
        host->pid_ = -1;
        return std::unexpected("cannot start " + program);
    }
    return host;
}

HostProcess::~HostProcess() {
    if (running()) {
        kill();
    }
    close_input();
    if (output_ >= 0) {
        ::close(output_);
    }
}

void HostProcess::close_input() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

bool HostProcess::send(std::string_view text) {
    while (!text.empty() && input_ >= 0) {
        const ssize_t written = ::write(input_, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false; // EPIPE: the host is gone (SIGPIPE is ignored by the test)
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return text.empty();
}

std::optional<std::string> HostProcess::read_line(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        if (ended_) {
            return std::nullopt; // a piece without its line feed is no line
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd watch{output_, POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        char chunk[65536];
        const ssize_t got = ::read(output_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ended_ = true;
            continue;
        }
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
}

void HostProcess::kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    close_input();
}

int HostProcess::finish() {
    close_input();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace brindlex::wire
