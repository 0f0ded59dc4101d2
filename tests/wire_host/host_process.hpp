#pragma once

// One wire host process with its standard input and output on pipes, killed or ended by its owner.
// Whoever drives it ignores SIGPIPE, so that a write to a host that is gone fails instead.

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace brindlex::wire {

class HostProcess {
    struct Key {
        explicit Key() = default;
    };

public:
    explicit HostProcess(Key) {}
    // Starts `program <vault_folder> <token>`; its standard error goes nowhere.
    [[nodiscard]] static std::expected<std::unique_ptr<HostProcess>, std::string>
    start(const std::string& program, const std::filesystem::path& vault_folder, const std::string& token);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Writes the whole text to the host's input. False once the host is gone.
    bool send(std::string_view text);

    // The next whole output line (without its line feed); nothing at the end of the output or when
    // no line comes within `timeout`.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout);

    // SIGKILL, then waits for the process to end. The lines it wrote before stay readable.
    void kill();

    // Closes the host's input and waits for it to end; its exit status (-1 when it did not exit).
    int finish();

private:
    void close_input();

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
    bool ended_ = false; // the output reached its end
};

} // namespace brindlex::wire
