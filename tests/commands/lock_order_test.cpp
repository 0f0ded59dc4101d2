// Every command takes the database mutex before the session mutex. The program runs one command at a
// time, so a command that took them the other way round would pass every other test. The first test
// holds the database itself and lets each command wait for it: a command that already holds the session
// then is caught in the act, whatever the machine's speed. The second has two threads run commands
// that take both at once, in a child process, so that a deadlock of any kind ends in a failed test
// rather than a hung run.

#include "commands/command_fixture.hpp"
#include "commands/commands.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <latch>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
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
ChildOutcome run_watched_child(const std::function<int(std::atomic<long>&)>& body) {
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

// A wait for a state the threads reach by themselves; the bound only ends a test that went wrong.
constexpr auto reach_limit = 60s;

// The address a thread of this process sleeps on in the kernel's futex wait (where a contended mutex
// puts it), or nothing while it runs or waits for anything else.
std::optional<std::uintptr_t> futex_wait_address(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    std::string first_argument;
    if (!(file >> number >> first_argument) || number != SYS_futex) {
        return std::nullopt;
    }
    return static_cast<std::uintptr_t>(std::stoull(first_argument, nullptr, 16));
}

// Whether a thread sleeps on the mutex inside `guarded` (its address lies within the object).
template <class T> bool waits_for(pid_t thread, const Guarded<T>& guarded) {
    const auto address = futex_wait_address(thread);
    const auto start = reinterpret_cast<std::uintptr_t>(&guarded);
    return address && *address >= start && *address < start + sizeof(guarded);
}

// Runs `body` on a thread of its own, which it joins when destroyed; tells the thread's id and whether
// the body has returned.
class Worker {
public:
    explicit Worker(std::function<void()> body)
        : thread_([this, body = std::move(body)] {
              id_ = gettid();
              body();
              done_ = true;
          }) {}
    ~Worker() { thread_.join(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    pid_t id() const { return id_; }
    bool done() const { return done_; }

private:
    std::atomic<pid_t> id_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Polls `reached` until it holds or the bound passes; true when it held.
bool reach(const std::function<bool()>& reached) {
    const auto end = std::chrono::steady_clock::now() + reach_limit;
    while (!reached()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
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
        const ChildOutcome outcome = run_watched_child([&](std::atomic<long>& progress) {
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

TEST_F(LockOrder, NoCommandHoldsTheSessionWhileItWaitsForTheDatabase) {
    // The test holds the database; each command, on a thread of its own, comes to wait for it. Then a
    // probe asks for the session: it gets it at once unless the waiting command holds it, taken before
    // the database. Both states are reached for certain, so a reversed order fails every run.
    const std::string code = testing::current_code(secrets_.otp_secret);
    const std::int64_t other = add("Tienda").id;
    const std::int64_t collection = *cmd_create_collection("Viajes", "#445566", state_);
    const struct {
        const char* name;
        std::function<void(AppState&)> run;
    } commands[] = {
        {"cmd_has_vault",
         [](AppState& s) {
             (void)cmd_has_vault(s);
         }},
        {"cmd_initialize_vault",
         [](AppState& s) {
             (void)cmd_initialize_vault(testing::test_master_password, s);
         }},
        {"cmd_verify_otp_setup",
         [&code](AppState& s) {
             (void)cmd_verify_otp_setup(code, s);
         }},
        {"cmd_login",
         [](AppState& s) {
             (void)cmd_login(testing::test_master_password, s);
         }},
        {"cmd_verify_login_otp",
         [&code](AppState& s) {
             (void)cmd_verify_login_otp(code, s);
         }},
        {"cmd_get_all_collections",
         [](AppState& s) {
             (void)cmd_get_all_collections(s);
         }},
        {"cmd_create_collection",
         [](AppState& s) {
             (void)cmd_create_collection("Casa", "#778899", s);
         }},
        {"cmd_rename_collection",
         [collection](AppState& s) {
             (void)cmd_rename_collection(collection, "Viaje", s);
         }},
        {"cmd_add_credential",
         [](AppState& s) {
             (void)cmd_add_credential(testing::request("Correo"), s);
         }},
        {"cmd_update_credential",
         [other](AppState& s) {
             (void)cmd_update_credential(other, testing::request("Tienda 2"), s);
         }},
        {"cmd_toggle_favorite",
         [this](AppState& s) {
             (void)cmd_toggle_favorite(favourite_, s);
         }},
        {"cmd_assign_collection",
         [this](AppState& s) {
             (void)cmd_assign_collection(favourite_, std::string("Trabajo"), s);
         }},
        {"cmd_delete_credential",
         [other](AppState& s) {
             (void)cmd_delete_credential(other, s);
         }},
        {"cmd_delete_collection",
         [collection](AppState& s) {
             (void)cmd_delete_collection(collection, s);
         }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        bool waited = false;
        bool probe_answered = false;
        {
            std::optional<Guarded<database::Database>::Guard> held_db(state_.db->lock());
            Worker running([&] { command.run(state_); });
            waited = reach([&] { return waits_for(running.id(), *state_.db); });
            if (waited) {
                Worker probe([&] { auto session = state_.session->lock(); });
                probe_answered =
                    reach([&] { return probe.done() || waits_for(probe.id(), *state_.session); }) &&
                    probe.done();
                // Either way the command goes on once the database is free, and lets the probe in.
                held_db.reset();
            } else {
                held_db.reset();
            }
        }
        EXPECT_TRUE(waited) << "the command never waited for the database";
        if (waited) {
            EXPECT_TRUE(probe_answered) << "the command held the session while it waited for the database";
        }
        // The session stays open for the next command.
        ASSERT_TRUE(testing::snapshot_session(state_).unlocked);
    }
}

} // namespace
} // namespace brindlex::commands
