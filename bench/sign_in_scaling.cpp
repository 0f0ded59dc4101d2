// Sign-in on large vaults, each in a freshly started process, as the user meets it at every start:
// the code step (cmd_verify_login_otp, through the channel, reply script included) against the two
// key derivations of cmd_login run just before it in the same process; and the everyday commands on
// a 1,000-credential vault, this build against another build of this same program (an older tree),
// in the same run.
//
//   bench_sign_in_scaling [--rounds N] [--other <the other build's bench_sign_in_scaling>]
//
// Each round starts one process per vault size (and per build), in alternating order, so that every
// ratio compares figures taken moments apart on the same machine. Reported as medians over the
// rounds, with the smallest and largest value:
//   - code step at 50,000 / cmd_login, and code step at 50,000 / code step at 5,000;
//   - reads of the vault file during one 50,000 sign-in / the vault's pages (the engine's reads of
//     the file through its system calls, counted in the process);
//   - with --other: this build / the other for add, update, delete, search and cmd_get_credentials
//     at 1,000 credentials, each the median of its own calls in the process.
// A third of the credentials carry notes and an address; they are added in an order unrelated to
// their service names, as a user adds them.
//
// The processes the program starts run it with one of --make-vault, --sign-in or --commands.
//
// The other build: an older tree with this file, bench/bench_vault.hpp and
// tests/support/{seeded_vault.hpp,otp_codes.hpp,file_reads.*} copied in, e.g. `git archive main | tar -x -C
// /tmp/old`, then in it `cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
// -DBRINDLEX_BUILD_APP=OFF && cmake --build build --target bench_sign_in_scaling`. Only the commands and the
// channel are measured, so both builds run the same measuring code over their own product code.

#include "base/clock.hpp"
#include "bench_vault.hpp"
#include "channel/accept.hpp"
#include "channel/responder.hpp"
#include "commands/app_state.hpp"
#include "crypto/field_cipher.hpp"
#include "crypto/kdf.hpp"
#include "crypto/random.hpp"
#include "crypto/totp.hpp"
#include "database/database.hpp"
#include "database/operations.hpp"
#include "dispatch/dispatcher.hpp"
#include "support/file_reads.hpp"
#include "support/otp_codes.hpp"
#include "support/temp_dir.hpp"

#if __has_include("main/heap_policy.hpp")
#include "main/heap_policy.hpp"
#define BENCH_HAS_HEAP_POLICY 1
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace brindlex;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view master_password = "Contraseña-Maestra-2024";
constexpr std::string_view token = "bench-token-01234567";
constexpr std::uint64_t success_id = 1111;
constexpr std::uint64_t failure_id = 2222;

void check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what);
    }
}

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// ---- A vault driven through the channel, as the page drives it ------------------------------------

class LastScript final : public channel::Responder {
public:
    void run_script(std::string script) override {
        ++count;
        last = std::move(script);
    }
    std::size_t count = 0;
    std::string last;
};

std::string message(std::string_view cmd, std::string_view args = "") {
    return fmt::format(R"({{"__APP_IPC_TOKEN__":"{}","cmd":"{}","callback":{},"error":{}{}}})", token, cmd,
                       success_id, failure_id, args);
}

// A JSON string literal of plain ASCII text without quotes or backslashes.
std::string json_string(std::string_view text) {
    return fmt::format("\"{}\"", text);
}

struct Secrets {
    std::string otp_secret;
};

fs::path vault_file(const fs::path& folder) {
    return folder / "vault.db";
}
fs::path secret_file(const fs::path& folder) {
    return folder / "otp-secret";
}

class ChannelVault {
public:
    explicit ChannelVault(const fs::path& folder) {
        auto db = database::open_database(vault_file(folder).string());
        check(db.has_value(), "open vault");
        state_ = std::make_shared<commands::AppState>(commands::new_app_state(std::move(*db)));
        auto container = std::make_shared<channel::StateContainer>();
        container->manage(state_);
        context_.ipc_token = std::string(token);
        context_.state = container;
        context_.invoke = [](channel::CommandRequest request) {
            dispatch::dispatch_command(std::move(request));
        };
        std::ifstream in(secret_file(folder));
        std::getline(in, otp_secret_);
        check(!otp_secret_.empty(), "otp secret");
    }
    ~ChannelVault() {
        context_ = {};
        state_.reset();
    }
    ChannelVault(const ChannelVault&) = delete;
    ChannelVault& operator=(const ChannelVault&) = delete;

    // Posts one message and returns its reply script; a reply through the error function fails.
    const std::string& post(const std::string& text) {
        const std::size_t before = responder_.count;
        const auto outcome =
            channel::accept_message(text, "brindlex://localhost/index.html", context_, responder_);
        check(outcome.status == channel::AcceptStatus::dispatched && responder_.count == before + 1,
              "dispatch");
        check(responder_.last.find(fmt::format("window[\"_{}\"]", success_id)) != std::string::npos,
              "failed: " + responder_.last.substr(0, 300));
        return responder_.last;
    }

    std::string login_message() const {
        return message("cmd_login", fmt::format(R"(,"masterPassword":"{}")", master_password));
    }
    std::string code_message() const {
        return message("cmd_verify_login_otp",
                       fmt::format(R"(,"code":"{}")", brindlex::testing::current_code(otp_secret_)));
    }
    void sign_in() {
        post(login_message());
        post(code_message());
    }

    std::int64_t page_count() {
        auto guard = state_->db->lock();
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(guard->handle(), "PRAGMA page_count", -1, &statement, nullptr) == SQLITE_OK,
              "page_count");
        std::int64_t pages = 0;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            pages = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        return pages;
    }

private:
    std::shared_ptr<commands::AppState> state_;
    channel::AcceptContext context_;
    LastScript responder_;
    std::string otp_secret_;
};

// ---- Child: a vault of `count` credentials ---------------------------------------------------------

// The service names in an order of their own: the rows are added by a fixed shuffle.
std::vector<int> shuffled(int count) {
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        order[static_cast<std::size_t>(i)] = i;
    }
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    for (std::size_t i = order.size(); i > 1; --i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        std::swap(order[i - 1], order[(state >> 33) % i]);
    }
    return order;
}

int make_vault(const fs::path& folder, int count) {
    auto db = database::open_database(vault_file(folder).string());
    check(db.has_value(), "create vault");
    const auto salt = crypto::os_random_array<32>().value();
    crypto::KdfWorkspace workspace;
    const crypto::VaultKey key = crypto::derive_key(master_password, salt, workspace).value();
    const std::string otp_secret = crypto::generate_totp_secret();
    bench_support::write_real_master_record(*db, master_password, salt, key, otp_secret, workspace);
    check(sqlite3_exec(db->handle(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
    for (const int i : shuffled(count)) {
        const std::string n = std::to_string(i);
        const bool full = i % 3 == 0;
        const database::CredentialEncrypted row{
            .id = 0,
            .service = (i % 10 == 0 ? "Webmail " : "Servicio ") + n,
            .username_encrypted = crypto::encrypt_field("usuario" + n + "@correo.es", key).value(),
            .password_encrypted = crypto::encrypt_field("Cl4ve-Segura-" + n + "!xyzXYZ", key).value(),
            .url_encrypted =
                full ? std::optional(
                           crypto::encrypt_field("https://servicio" + n + ".example.com/login", key).value())
                     : std::nullopt,
            .notes_encrypted =
                full ? std::optional(crypto::encrypt_field("Notas de la cuenta número " + n, key).value())
                     : std::nullopt,
            .favorite = i % 7 == 0,
            .collection = i % 4 == 0 ? std::optional<std::string>("Trabajo") : std::nullopt,
            .created_at = 0,
            .updated_at = 0,
        };
        check(database::insert_credential(*db, row).has_value(), "insert");
    }
    check(sqlite3_exec(db->handle(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
    std::ofstream(secret_file(folder)) << otp_secret << '\n';
    return 0;
}

// ---- Child: one sign-in in a fresh process ----------------------------------------------------------

int sign_in(const fs::path& folder) {
    const brindlex::testing::EngineFileReads reads(vault_file(folder));
    ChannelVault vault(folder);

    const std::string login = vault.login_message();
    const auto login_start = Clock::now();
    vault.post(login);
    const double login_ms = milliseconds_since(login_start);

    const std::string code = vault.code_message();
    const long vault_reads_before = reads.of_file();
    const long other_reads_before = reads.of_other_files();
    const long faults_before = minor_faults();
    const auto code_start = Clock::now();
    const std::size_t reply_bytes = vault.post(code).size();
    const double code_ms = milliseconds_since(code_start);
    const long faults = minor_faults() - faults_before;
    const long vault_reads = reads.of_file() - vault_reads_before;
    const long other_reads = reads.of_other_files() - other_reads_before;

    std::printf("%.3f %.3f %ld %ld %lld %ld %zu\n", login_ms, code_ms, vault_reads, other_reads,
                static_cast<long long>(vault.page_count()), faults, reply_bytes);
    return 0;
}

// ---- Child: the everyday commands at 1,000 credentials ------------------------------------------

constexpr int command_calls = 41;

double median(std::vector<double> values) {
    check(!values.empty(), "no values");
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::int64_t reply_id(const std::string& script) {
    const auto at = script.find("\"id\":");
    check(at != std::string::npos, "no id in reply");
    return std::stoll(script.substr(at + 5));
}

int run_commands(const fs::path& folder) {
    ChannelVault vault(folder);
    vault.sign_in();
    std::map<std::string, std::vector<double>> times;
    auto timed = [&](const char* name, const std::string& text) -> const std::string& {
        const auto start = Clock::now();
        const std::string& reply = vault.post(text);
        times[name].push_back(milliseconds_since(start) * 1000);
        return reply;
    };
    for (int call = 0; call < command_calls; ++call) {
        const std::string n = std::to_string(call);
        const std::string request = fmt::format(
            R"("service":{},"username":"nuevo{}@correo.es","password":"Otra-Clave-{}!","url":"https://nuevo{}.example.com","notes":"Notas nuevas {}")",
            json_string("Nuevo " + n), n, n, n, n);
        const std::int64_t id =
            reply_id(timed("add", message("cmd_add_credential", ",\"req\":{" + request + "}")));
        const std::string updated = fmt::format(
            R"("service":{},"username":"cambiado{}@correo.es","password":"Clave-Cambiada-{}!","collection":"Casa")",
            json_string("Nuevo " + n), n, n);
        timed("update",
              message("cmd_update_credential", fmt::format(R"(,"id":{},"req":{{{}}})", id, updated)));
        timed("search", message("cmd_search_credentials", R"(,"query":"Mail")"));
        timed("get_credentials", message("cmd_get_credentials"));
        timed("delete", message("cmd_delete_credential", fmt::format(R"(,"id":{})", id)));
    }
    std::printf("%.3f %.3f %.3f %.3f %.3f\n", median(times["add"]), median(times["update"]),
                median(times["delete"]), median(times["search"]), median(times["get_credentials"]));
    return 0;
}

// ---- Parent -----------------------------------------------------------------------------------------

// Runs `program` with `arguments` in a process of its own and returns what it printed.
std::string run_child(const std::string& program, const std::vector<std::string>& arguments) {
    int pipe_ends[2];
    check(pipe(pipe_ends) == 0, "pipe");
    const pid_t pid = fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipe_ends[1]);
    std::string output;
    char block[4096];
    for (ssize_t got; (got = read(pipe_ends[0], block, sizeof block)) > 0;) {
        output.append(block, static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    check(WIFEXITED(status) && WEXITSTATUS(status) == 0, program + " " + arguments.front() + " failed");
    return output;
}

std::vector<double> numbers(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> values;
    for (double value; in >> value;) {
        values.push_back(value);
    }
    return values;
}

struct SignInFigures {
    double login_ms, code_ms, vault_reads, other_reads, pages, faults, reply_bytes;
};

SignInFigures sign_in_child(const std::string& program, const fs::path& folder) {
    const auto v = numbers(run_child(program, {"--sign-in", folder.string()}));
    check(v.size() == 7, "sign-in figures");
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

struct Spread {
    double median, low, high;
};

Spread spread(const std::vector<double>& values) {
    return {median(values), *std::min_element(values.begin(), values.end()),
            *std::max_element(values.begin(), values.end())};
}

std::string shown(const std::vector<double>& values, const char* format = "{:.2f}") {
    const Spread s = spread(values);
    return fmt::format(fmt::runtime(std::string(format) + " ({}–{})"), s.median,
                       fmt::format(fmt::runtime(format), s.low), fmt::format(fmt::runtime(format), s.high));
}

// The figures of one build over the rounds.
struct SignInSeries {
    std::vector<double> code_vs_login, large_vs_small, reads_per_page, login_ms, code_small_ms, code_large_ms,
        faults_large, other_reads_large;
};

void add_round(SignInSeries& series, const SignInFigures& small, const SignInFigures& large) {
    series.code_vs_login.push_back(large.code_ms / large.login_ms);
    series.large_vs_small.push_back(large.code_ms / small.code_ms);
    series.reads_per_page.push_back(large.vault_reads / large.pages);
    series.login_ms.push_back(large.login_ms);
    series.code_small_ms.push_back(small.code_ms);
    series.code_large_ms.push_back(large.code_ms);
    series.faults_large.push_back(large.faults);
    series.other_reads_large.push_back(large.other_reads);
}

void print_sign_in(const char* name, const SignInSeries& s) {
    std::printf("\n%s\n", name);
    std::printf("  code step at 50,000 / cmd_login          %s   (must be <= 3.0)\n",
                shown(s.code_vs_login).c_str());
    std::printf("  code step at 50,000 / code step at 5,000 %s   (must be <= 11)\n",
                shown(s.large_vs_small).c_str());
    std::printf("  vault file reads at 50,000 / its pages   %s   (must be <= 2)\n",
                shown(s.reads_per_page).c_str());
    std::printf("  cmd_login (ms)                           %s\n", shown(s.login_ms, "{:.0f}").c_str());
    std::printf("  code step at 5,000 (ms)                  %s\n", shown(s.code_small_ms, "{:.0f}").c_str());
    std::printf("  code step at 50,000 (ms)                 %s\n", shown(s.code_large_ms, "{:.0f}").c_str());
    std::printf("  page faults in the code step at 50,000   %s\n", shown(s.faults_large, "{:.0f}").c_str());
    std::printf("  write-ahead-log reads at 50,000          %s\n",
                shown(s.other_reads_large, "{:.0f}").c_str());
}

int parent(const std::string& self, const std::optional<std::string>& other, int rounds) {
    brindlex::testing::TempDir small, large, everyday;
    std::printf("making vaults of 5,000, 50,000 and 1,000 credentials...\n");
    std::fflush(stdout);
    run_child(self, {"--make-vault", small.path().string(), "5000"});
    run_child(self, {"--make-vault", large.path().string(), "50000"});
    run_child(self, {"--make-vault", everyday.path().string(), "1000"});

    std::vector<std::string> builds{self};
    if (other) {
        builds.push_back(*other);
    }
    std::vector<SignInSeries> series(builds.size());
    const char* command_names[] = {"add", "update", "delete", "search", "cmd_get_credentials"};
    std::vector<std::vector<double>> command_ratios(std::size(command_names));
    std::vector<std::vector<double>> command_times(std::size(command_names) * builds.size());
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d of %d\n", round + 1, rounds);
        std::fflush(stdout);
        // Alternating orders, so that neither build nor size always runs first.
        for (std::size_t k = 0; k < builds.size(); ++k) {
            const std::size_t b = (k + static_cast<std::size_t>(round)) % builds.size();
            SignInFigures figures[2];
            for (int s = 0; s < 2; ++s) {
                const int which = (s + round) % 2;
                figures[which] = sign_in_child(builds[b], which == 0 ? small.path() : large.path());
            }
            add_round(series[b], figures[0], figures[1]);
        }
        if (other) {
            std::vector<double> per_build[2];
            for (std::size_t k = 0; k < 2; ++k) {
                const std::size_t b = (k + static_cast<std::size_t>(round)) % 2;
                const brindlex::testing::TempDir copy;
                fs::copy_file(vault_file(everyday.path()), vault_file(copy.path()));
                fs::copy_file(secret_file(everyday.path()), secret_file(copy.path()));
                per_build[b] = numbers(run_child(builds[b], {"--commands", copy.path().string()}));
                check(per_build[b].size() == std::size(command_names), "command figures");
            }
            for (std::size_t c = 0; c < std::size(command_names); ++c) {
                command_ratios[c].push_back(per_build[0][c] / per_build[1][c]);
                command_times[c].push_back(per_build[0][c]);
                command_times[std::size(command_names) + c].push_back(per_build[1][c]);
            }
        }
    }

    std::printf("\nmedians over %d rounds (smallest–largest)\n", rounds);
    print_sign_in(("this build: " + self).c_str(), series[0]);
    if (other) {
        print_sign_in(("the other build: " + *other).c_str(), series[1]);
        std::printf("\ncommands at 1,000 credentials, this build / the other (median µs of %d calls each)\n",
                    command_calls);
        for (std::size_t c = 0; c < std::size(command_names); ++c) {
            std::printf("  %-20s %s   this %s µs, other %s µs\n", command_names[c],
                        shown(command_ratios[c]).c_str(), shown(command_times[c], "{:.0f}").c_str(),
                        shown(command_times[std::size(command_names) + c], "{:.0f}").c_str());
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (!args.empty() && (args[0] == "--sign-in" || args[0] == "--commands")) {
            check(args.size() == 2, "usage");
#ifdef BENCH_HAS_HEAP_POLICY
            // As the program does at start.
            app::keep_freed_memory();
#endif
            return args[0] == "--sign-in" ? sign_in(args[1]) : run_commands(args[1]);
        }
        if (!args.empty() && args[0] == "--make-vault") {
            check(args.size() == 3, "usage");
            return make_vault(args[1], std::stoi(args[2]));
        }
        int rounds = 7;
        std::optional<std::string> other;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--rounds" && i + 1 < args.size()) {
                rounds = std::max(1, std::stoi(args[++i]));
            } else if (args[i] == "--other" && i + 1 < args.size()) {
                other = fs::absolute(args[++i]).string();
            } else {
                std::fprintf(stderr, "usage: %s [--rounds N] [--other <bench_sign_in_scaling>]\n", argv[0]);
                return 2;
            }
        }
        return parent(fs::read_symlink("/proc/self/exe").string(), other, rounds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
