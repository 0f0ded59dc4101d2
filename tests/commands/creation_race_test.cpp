// Two programs may share one vault file. Started on a machine without a vault, both show the set-up
// screen; when both create a vault at the same moment, only the first creation may be acknowledged.
// The second gets the vault-exists refusal and holds no key, and the acknowledged vault is the one
// stored. Each program here is a forked process with its own connection, released at one instant.

#include "commands/command_fixture.hpp"
#include "commands/commands.hpp"
#include "commands/errors.hpp"
#include "support/vault_key_bytes.hpp"

#include <array>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace brindlex::commands {
namespace {

// One pipe; both ends closed on destruction.
class Pipe {
public:
    Pipe() {
        if (::pipe(ends_.data()) != 0) {
            throw std::runtime_error("pipe");
        }
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int read_end() const { return ends_[0]; }
    int write_end() const { return ends_[1]; }
    void close_read() { close_end(0); }
    void close_write() { close_end(1); }

private:
    void close_end(int which) {
        if (ends_[which] >= 0) {
            ::close(ends_[which]);
            ends_[which] = -1;
        }
    }
    std::array<int, 2> ends_{-1, -1};
};

// Blocks until every writer of `pipe` has closed it: a gate that opens for all its waiters at once.
void wait_for_gate(const Pipe& gate) {
    char byte = 0;
    while (::read(gate.read_end(), &byte, 1) > 0) {
    }
}

void write_line(int fd, const std::string& text) {
    const std::string line = text + "\n";
    for (std::size_t at = 0; at < line.size();) {
        const ssize_t written = ::write(fd, line.data() + at, line.size() - at);
        if (written <= 0) {
            return;
        }
        at += static_cast<std::size_t>(written);
    }
}

// The next line from `fd`, or nullopt at its end.
std::optional<std::string> read_line(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n') {
            return line;
        }
        line.push_back(c);
    }
    return std::nullopt;
}

// What one program saw: its creation's answer, whether it then held a key, and, when acknowledged,
// the answer of the set-up code check with the code of its own key URI.
struct ProgramOutcome {
    std::string creation;
    bool key_held = false;
    std::string check;
};

// One program: opens the vault, says it is ready, waits at `start`, creates; reports; waits at
// `check` and checks its code when it was acknowledged.
[[noreturn]] void run_program(const std::filesystem::path& vault, const std::string& password, Pipe& start,
                              Pipe& check, int report) {
    start.close_write();
    check.close_write();
    try {
        AppState state = testing::open_state(vault);
        write_line(report, "ready");
        wait_for_gate(start);
        const auto created = cmd_initialize_vault(password, state);
        write_line(report, created ? "ok " + *created : "error " + created.error());
        write_line(report,
                   testing::is_all_zero(testing::snapshot_session(state).vault_key) ? "none" : "held");
        wait_for_gate(check);
        if (created) {
            const auto checked =
                cmd_verify_otp_setup(testing::current_code(testing::secret_of_uri(*created)), state);
            write_line(report, checked ? "true" : checked.error());
        }
    } catch (...) {
        write_line(report, "threw");
    }
    ::_exit(0);
}

// Two programs creating a vault on one fresh vault file at the same instant.
std::array<ProgramOutcome, 2> create_at_once(const std::filesystem::path& vault) {
    // Both programs find the vault file with its tables, as after their start-up.
    { const AppState made = testing::open_state(vault); }
    Pipe start;
    Pipe check;
    std::array<std::optional<Pipe>, 2> reports;
    std::array<pid_t, 2> children{-1, -1};
    const std::array<std::string, 2> passwords{"Primera-Clave-2024!", "Segunda-Clave-2024!"};
    for (std::size_t i = 0; i < 2; ++i) {
        reports[i].emplace();
        children[i] = ::fork();
        if (children[i] < 0) {
            throw std::runtime_error("fork");
        }
        if (children[i] == 0) {
            reports[i]->close_read();
            run_program(vault, passwords[i], start, check, reports[i]->write_end());
        }
        reports[i]->close_write();
    }
    std::array<ProgramOutcome, 2> outcomes;
    for (auto& report : reports) {
        EXPECT_EQ(read_line(report->read_end()), "ready");
    }
    start.close_write();
    for (std::size_t i = 0; i < 2; ++i) {
        outcomes[i].creation = read_line(reports[i]->read_end()).value_or("no answer");
        outcomes[i].key_held = read_line(reports[i]->read_end()) == "held";
    }
    check.close_write();
    for (std::size_t i = 0; i < 2; ++i) {
        if (outcomes[i].creation.starts_with("ok ")) {
            outcomes[i].check = read_line(reports[i]->read_end()).value_or("no answer");
        }
        ::waitpid(children[i], nullptr, 0);
    }
    return outcomes;
}

TEST(CreationRace, OfTwoCreationsAtOnceOnlyTheFirstIsAcknowledgedAndItsVaultIsKept) {
    const testing::FixedClock clock{testing::test_now};
    const std::string refusal = "error " + std::string(vault_exists_text);
    // Each round costs two key derivations in each program. A round of the fault it guards against
    // (both checks before either write) lost a vault every time.
    constexpr int rounds = 6;
    int both_acknowledged = 0;
    int vaults_lost = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(fmt::format("round {}", round));
        const testing::TempDir dir;
        const auto outcomes = create_at_once(dir.file("vault.db"));
        int acknowledged = 0;
        for (const ProgramOutcome& outcome : outcomes) {
            if (outcome.creation.starts_with("ok ")) {
                ++acknowledged;
                EXPECT_TRUE(outcome.key_held);
                // The vault that this program's user enrolled is the one stored.
                if (outcome.check != "true") {
                    ++vaults_lost;
                    ADD_FAILURE() << "an acknowledged vault was replaced: " << outcome.check;
                }
            } else {
                EXPECT_EQ(outcome.creation, refusal);
                EXPECT_FALSE(outcome.key_held);
            }
        }
        both_acknowledged += acknowledged == 2 ? 1 : 0;
        EXPECT_EQ(acknowledged, 1);
    }
    RecordProperty("rounds", rounds);
    RecordProperty("both_acknowledged", both_acknowledged);
    RecordProperty("vaults_lost", vaults_lost);
    EXPECT_EQ(both_acknowledged, 0) << "of " << rounds << " rounds; vaults lost: " << vaults_lost;
}

} // namespace
} // namespace brindlex::commands
