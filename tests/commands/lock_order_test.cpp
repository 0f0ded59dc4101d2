// Every command takes the database mutex before the session mutex. The program runs one command at a
// time, so a command that took them the other way round would pass every other test; here two
// threads run commands that take both at once, and a wrong order shows as the two stuck for good.
// They race in a child process, so that such a deadlock ends in a failed test rather than a hung run.

#include "commands/commands.hpp"
#include "commands/vault_fixture.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <latch>
#include <memory>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace brindlex::commands {
namespace {

using namespace std::chrono_literals;

// A child that makes no progress for this long is taken to be stuck.
constexpr auto stall_limit = 10s;

// Exit codes of the child.
constexpr int child_ok = 0;
constexpr int child_command_failed = 3;
constexpr int child_threw = 4;

// A progress count that the child writes and the parent reads: shared, anonymous memory.
class SharedCounter {
public:
    SharedCounter() {
        void* memory = mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            throw std::runtime_error("mmap");
        }
        counter_ = std::construct_at(static_cast<std::atomic<long>*>(memory), 0);
    }
    ~SharedCounter() { munmap(counter_, sizeof(std::atomic<long>)); }
    SharedCounter(const SharedCounter&) = delete;
    SharedCounter& operator=(const SharedCounter&) = delete;

    std::atomic<long>& operator*() const { return *counter_; }

private:
    std::atomic<long>* counter_;
};

// How the child ended, or that it stalled (then it has been killed).
struct ChildOutcome {
    bool stalled = false;
    int exit_code = -1;
    long progress = 0;
};

// Runs `body` in a child process that ends with its return value; the child counts its progress in
// `progress`. A child whose count stands still for `stall_limit` is killed.
ChildOutcome run_in_child(const std::function<int(std::atomic<long>&)>& body) {
    const SharedCounter progress;
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork");
    }
    if (child == 0) {
        // No destructors, no test framework teardown: only the verdict leaves the child.
        int verdict = child_threw;
        try {
            verdict = body(*progress);
        } catch (...) {
        }
        _exit(verdict);
    }
    long seen = -1;
    auto last_change = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            return ChildOutcome{false, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                                (*progress).load()};
        }
        const long now_seen = (*progress).load();
        if (now_seen != seen) {
            seen = now_seen;
            last_change = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - last_change > stall_limit) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return ChildOutcome{true, -1, seen};
        }
        std::this_thread::sleep_for(10ms);
    }
}

class LockOrder : public testing::CommandTest {
protected:
    void SetUp() override {
        open_session();
        favourite_ = add("Banco").id;
        add("Correo", "Casa");
        ASSERT_TRUE(cmd_create_collection("Trabajo", "#112233", state_).has_value());
    }
    std::int64_t favourite_ = 0;
};

TEST_F(LockOrder, CommandsTakingBothMutexesRunTogetherWithoutDeadlock) {
    // Each command takes the database mutex and then the session mutex: the two code steps with the
    // session taken inside, the credential and collection commands through the prelude they share.
    // The sign-in code step holds the database longest before its second turn at the session, so a
    // reversed prelude meets it within a few hundred rounds; the set-up check's window is narrower.
    const std::string code = testing::current_code(secrets_.otp_secret);
    using Command = std::function<bool(AppState&)>;
    const Command sign_in_code = [&code](AppState& state) {
        return cmd_verify_login_otp(code, state).has_value();
    };
    const Command set_up_code = [&code](AppState& state) {
        return cmd_verify_otp_setup(code, state).has_value();
    };
    const Command list_collections = [](AppState& state) {
        return cmd_get_all_collections(state).has_value();
    };
    const Command toggle = [this](AppState& state) {
        return cmd_toggle_favorite(favourite_, state).has_value();
    };
    const struct {
        const char* name;
        const Command* first;
        const Command* second;
        int rounds; // for each thread; a write costs a sync to disk
    } pairs[] = {
        {"sign-in code step against a collection read", &sign_in_code, &list_collections, 2000},
        {"set-up code check against a credential write", &set_up_code, &toggle, 300},
    };
    const auto vault = dir_.file("vault.db");
    // The child opens the vault afresh: a connection open across a fork must not be used on either
    // side, so this one is closed first.
    state_ = {};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.name);
        const ChildOutcome outcome = run_in_child([&](std::atomic<long>& progress) {
            AppState state = testing::open_state(vault);
            {
                auto session = state.session->lock();
                hold_vault_key(*session, secrets_.key.copy());
            }
            if (!cmd_verify_login_otp(code, state)) {
                return child_command_failed;
            }
            std::atomic<bool> failed{false};
            std::latch start(2);
            auto run = [&](const Command& command) {
                start.arrive_and_wait();
                for (int i = 0; i < pair.rounds; ++i) {
                    if (!command(state)) {
                        failed = true;
                    }
                    ++progress;
                }
            };
            std::thread other(run, std::cref(*pair.second));
            run(*pair.first);
            other.join();
            return failed ? child_command_failed : child_ok;
        });
        if (outcome.stalled) {
            ADD_FAILURE() << "the two threads stopped after " << outcome.progress << " of " << 2 * pair.rounds
                          << " commands: a deadlock";
        } else {
            EXPECT_EQ(outcome.exit_code, child_ok);
            EXPECT_EQ(outcome.progress, 2 * pair.rounds);
        }
    }
}

} // namespace
} // namespace brindlex::commands
