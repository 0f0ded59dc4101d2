// Page messages per second through the whole native road: acceptance (JSON reading, token, origin),
// dispatch (name, decoding, state), the body, and the reply script handed to the page.
//   - cmd_get_session_status: the smallest round trip;
//   - cmd_get_credentials with 1,000 credentials: dominated by writing the list and its JSON.parse form;
//   - sign-in (cmd_login, then cmd_verify_login_otp) with 1,000 and 10,000 credentials, against its
//     yardstick, two bare key derivations: everything but the derivations should cost next to nothing;
//   - the 10,000-credential sign-in reply in its two native parts: the body (rows read and opened,
//     the list kept in the session and lent to the reply) and sending it (JSON text and reply script);
//   - the channel's JSON reader on a page message and on a large text, against its yardstick, the
//     library's own reading of the same text into a value.

#include "base/clock.hpp"
#include "bench_vault.hpp"
#include "channel/accept.hpp"
#include "channel/json_text.hpp"
#include "channel/json_writer.hpp"
#include "channel/replies.hpp"
#include "commands/app_state.hpp"
#include "commands/commands.hpp"
#include "crypto/field_cipher.hpp"
#include "crypto/kdf.hpp"
#include "crypto/random.hpp"
#include "crypto/totp.hpp"
#include "database/database.hpp"
#include "database/operations.hpp"
#include "dispatch/dispatcher.hpp"
#include "support/otp_codes.hpp"

#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

using namespace brindlex;

constexpr const char* token = "bench-token-01234567";
constexpr int credential_count = 1'000;

using bench_support::check;

// Counts the scripts and keeps the size of the last, so the work cannot be left out.
class CountingResponder final : public channel::Responder {
public:
    void run_script(std::string script) override {
        ++scripts;
        last_size = script.size();
    }
    std::size_t scripts = 0;
    std::size_t last_size = 0;
};

std::string message(std::string_view cmd, std::string_view args = "") {
    return std::string(R"({"__APP_IPC_TOKEN__":")") + token + R"(","cmd":")" + std::string(cmd) +
           R"(","callback":1234567890,"error":987654321)" + std::string(args) + "}";
}

// Acceptance with this run's token, handing every request to the dispatcher with `state`.
channel::AcceptContext dispatching_context(std::shared_ptr<commands::AppState> state) {
    auto container = std::make_shared<channel::StateContainer>();
    container->manage(std::move(state));
    channel::AcceptContext context;
    context.ipc_token = token;
    context.state = container;
    context.invoke = [](channel::CommandRequest request) {
        dispatch::dispatch_command(std::move(request));
    };
    return context;
}

// A vault with an open session, filled through the channel with 1,000 credentials.
struct Channel {
    brindlex::testing::TempDir folder; // first: removed after everything that uses it
    channel::AcceptContext context;
    CountingResponder responder;

    explicit Channel(int credentials) {
        auto db = database::open_database(folder.file("vault.db").string());
        check(db.has_value(), "open");
        auto state = std::make_shared<commands::AppState>(commands::new_app_state(std::move(*db)));
        {
            auto session = state->session->lock();
            std::array<std::uint8_t, crypto::VaultKey::size> bytes{};
            bytes.fill(0x5a);
            commands::hold_vault_key(*session, crypto::VaultKey(bytes));
            commands::open_session(*session);
        }
        context = dispatching_context(state);
        for (int i = 0; i < credentials; ++i) {
            const std::string n = std::to_string(i);
            const auto outcome = post(message(
                "cmd_add_credential",
                R"(,"req":{"service":"Servicio )" + n + R"(","username":"usuario)" + n +
                    R"(@example.com","password":"Cl4ve-)" + n + R"(-segura!","url":"https://servicio)" + n +
                    R"(.example.com/login","notes":"nota de la cuenta )" + n + R"(","collection":null})"));
            check(outcome.status == channel::AcceptStatus::dispatched, "add");
        }
    }
    ~Channel() { context = {}; }

    channel::AcceptOutcome post(const std::string& text) {
        return channel::accept_message(text, "brindlex://localhost/index.html", context, responder);
    }
};

void BM_GetSessionStatus(benchmark::State& bench) {
    Channel channel(0);
    const std::string text = message("cmd_get_session_status");
    for (auto _ : bench) {
        benchmark::DoNotOptimize(channel.post(text));
    }
    check(channel.responder.scripts == static_cast<std::size_t>(bench.iterations()), "one reply each");
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_GetSessionStatus);

void BM_GetCredentials1000(benchmark::State& bench) {
    Channel channel(credential_count);
    const std::string text = message("cmd_get_credentials");
    const std::size_t before = channel.responder.scripts;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(channel.post(text));
    }
    check(channel.responder.scripts - before == static_cast<std::size_t>(bench.iterations()),
          "one reply each");
    bench.SetItemsProcessed(bench.iterations());
    bench.counters["reply_bytes"] = static_cast<double>(channel.responder.last_size);
}
BENCHMARK(BM_GetCredentials1000)->Unit(benchmark::kMicrosecond);

constexpr std::string_view master_password = "Contraseña-Maestra-2024";

// A vault with a real verifier and salt and `credentials` rows with every field filled.
struct SignInVault {
    brindlex::testing::TempDir folder; // first: removed after everything that uses it
    std::shared_ptr<commands::AppState> state;
    channel::AcceptContext context;
    CountingResponder responder;
    std::string otp_secret;
    std::array<std::uint8_t, 32> salt{};
    crypto::VaultKey key;

    explicit SignInVault(int credentials) {
        auto db = database::open_database(folder.file("vault.db").string());
        check(db.has_value(), "open");
        state = std::make_shared<commands::AppState>(commands::new_app_state(std::move(*db)));
        salt = crypto::os_random_array<32>().value();
        crypto::KdfWorkspace workspace;
        key = crypto::derive_key(master_password, salt, workspace).value();
        otp_secret = crypto::generate_totp_secret();

        auto guard = state->db->lock();
        bench_support::write_real_master_record(*guard, master_password, salt, key, otp_secret, workspace);
        bench_support::fill_credentials(*guard, credentials, key, false);

        context = dispatching_context(state);
    }
    ~SignInVault() {
        context = {};
        state.reset();
    }

    std::string code() const { return brindlex::testing::current_code(otp_secret); }
    channel::AcceptOutcome post(const std::string& text) {
        return channel::accept_message(text, "brindlex://localhost/index.html", context, responder);
    }
    void hold_key() {
        auto session = state->session->lock();
        commands::hold_vault_key(*session, key.copy());
    }
};

// Made once per size for the whole run (10,000 rows take a while to seal).
SignInVault& sign_in_vault(int credentials) {
    static std::map<int, std::unique_ptr<SignInVault>> vaults;
    auto& vault = vaults[credentials];
    if (!vault) {
        vault = std::make_unique<SignInVault>(credentials);
    }
    return *vault;
}

// Runs `prepare` (untimed), then `work`, then `yardstick`, in every round, one right after the other,
// so that work and yardstick see the same machine. The round's time is the work's; the counter `name`
// is the ratio of the two sums.
template <class Prepare, class Work, class Yardstick>
void time_against_yardstick(benchmark::State& bench, const char* name, Prepare prepare, Work work,
                            Yardstick yardstick) {
    using clock = std::chrono::steady_clock;
    double work_seconds = 0;
    double yardstick_seconds = 0;
    for (auto _ : bench) {
        prepare();
        const auto start = clock::now();
        work();
        const auto worked = clock::now();
        yardstick();
        const auto measured = clock::now();
        const double seconds = std::chrono::duration<double>(worked - start).count();
        bench.SetIterationTime(seconds);
        work_seconds += seconds;
        yardstick_seconds += std::chrono::duration<double>(measured - worked).count();
    }
    bench.counters[name] = work_seconds / yardstick_seconds;
}

// The whole sign-in through the channel, as the page sends it: both messages and both replies,
// against two bare derivations (the verifier's and the key's).
void BM_SignIn(benchmark::State& bench) {
    const int credentials = static_cast<int>(bench.range(0));
    SignInVault& vault = sign_in_vault(credentials);
    const std::string login = message("cmd_login", R"(,"masterPassword":"Contraseña-Maestra-2024")");
    std::string verify;
    time_against_yardstick(
        bench, "vs_two_derivations",
        // The code follows the real clock, so each round writes its own message before timing starts.
        [&] { verify = message("cmd_verify_login_otp", R"(,"code":")" + vault.code() + "\""); },
        [&] {
            check(vault.post(login).status == channel::AcceptStatus::dispatched, "login");
            check(vault.post(verify).status == channel::AcceptStatus::dispatched, "verify");
        },
        [&] {
            for (int i = 0; i < 2; ++i) {
                crypto::KdfWorkspace workspace;
                auto key = crypto::derive_key(master_password, vault.salt, workspace);
                benchmark::DoNotOptimize(key);
            }
        });
    bench.counters["reply_bytes"] = static_cast<double>(vault.responder.last_size);
}
BENCHMARK(BM_SignIn)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(8)->UseManualTime();

// The yardstick of sign-in: the two derivations cmd_login makes (the verifier's and the key's).
void BM_TwoDerivations(benchmark::State& bench) {
    const std::array<std::uint8_t, 32> salt{};
    for (auto _ : bench) {
        // Each in a fresh workspace, as a derivation with none before it.
        crypto::KdfWorkspace first_workspace;
        auto first = crypto::derive_key(master_password, salt, first_workspace);
        crypto::KdfWorkspace second_workspace;
        auto second = crypto::derive_key(master_password, salt, second_workspace);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(second);
    }
}
BENCHMARK(BM_TwoDerivations)->Unit(benchmark::kMillisecond)->Iterations(5);

// The body of cmd_verify_login_otp with 10,000 credentials as the channel runs it: rows read, opened,
// kept and lent to the reply. Each round starts as a sign-in does, from an empty session that holds
// the key.
void BM_SignInReplyBody(benchmark::State& bench) {
    SignInVault& vault = sign_in_vault(10'000);
    for (auto _ : bench) {
        bench.PauseTiming();
        check(commands::cmd_logout(*vault.state).has_value(), "logout");
        vault.hold_key();
        const std::string code = vault.code();
        bench.ResumeTiming();
        {
            auto opened = commands::cmd_verify_login_otp(code, *vault.state);
            check(opened.has_value() && opened->list().size() == 10'000, "verify");
            bench.PauseTiming();
        }
        bench.ResumeTiming();
    }
}
BENCHMARK(BM_SignInReplyBody)->Unit(benchmark::kMillisecond);

// Sending the 10,000-credential reply: the JSON text and the reply script handed to the page, written
// from the session's list.
void BM_SignInReplySend(benchmark::State& bench) {
    SignInVault& vault = sign_in_vault(10'000);
    vault.hold_key();
    check(commands::cmd_verify_login_otp(vault.code(), *vault.state).has_value(), "verify");
    for (auto _ : bench) {
        channel::reply_lent_credentials(
            channel::ReplyMeans(vault.responder, 1, 2),
            commands::LentCredentials({vault.state->db->lock(), vault.state->session->lock()}));
    }
    bench.counters["reply_bytes"] = static_cast<double>(vault.responder.last_size);
}
BENCHMARK(BM_SignInReplySend)->Unit(benchmark::kMillisecond);

// The JSON text of that reply alone, written into a text sized beforehand: the part of sending that
// is not the reply script around it nor the release of the list.
void BM_SignInReplyJson(benchmark::State& bench) {
    SignInVault& vault = sign_in_vault(10'000);
    vault.hold_key();
    const auto list = commands::cmd_verify_login_otp(vault.code(), *vault.state).value().list();
    std::size_t size = 0;
    for (auto _ : bench) {
        std::string text;
        text.reserve(3'000'000);
        channel::JsonWriter writer(text);
        channel::write_list(writer, list);
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    bench.counters["json_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_SignInReplyJson)->Unit(benchmark::kMillisecond);

// The texts the reader is timed on: an add-credential message as the page sends it, and a large
// text of 1,000 credential objects with escapes, nested values and a few repeated keys.
std::string reader_text(std::int64_t which) {
    if (which == 0) {
        return message("cmd_add_credential",
                       R"(,"req":{"service":"Servicio 7","username":"usuario7@example.com",)"
                       R"("password":"Cl4ve-7-segura!","url":"https://servicio7.example.com/login",)"
                       R"("notes":"nota de la cuenta 7 \u00f1 \"citada\"","collection":null})");
    }
    std::string text = "[";
    for (int i = 0; i < credential_count; ++i) {
        const std::string n = std::to_string(i);
        text += (i == 0 ? "" : ",");
        text += R"({"id":)" + n + R"(,"service":"Servicio )" + n + R"(","username":"usuario)" + n +
                R"(@correo.es","password":"Cl4ve-\"Segura\"-)" + n +
                R"(","url":null,"notes":"línea\nsiguiente",)"
                R"("favorite":false,"collection":"Trabajo","created_at":-)" +
                n +
                R"(,"updated_at":1.5e3,)"
                R"("tags":[1,-0,true,{"a":1,"a":2}],"id":)" +
                n + "}";
    }
    return text + "]";
}

// The reader against the library's own reading of the same text.
void BM_ReadJson(benchmark::State& bench) {
    const std::string text = reader_text(bench.range(0));
    const int repeats = bench.range(0) == 0 ? 1'000 : 1;
    time_against_yardstick(
        bench, "vs_library_parse", [] {},
        [&] {
            for (int i = 0; i < repeats; ++i) {
                auto value = channel::read_json(text);
                check(value.has_value(), "read");
                benchmark::DoNotOptimize(value);
            }
        },
        [&] {
            for (int i = 0; i < repeats; ++i) {
                auto value = channel::Json::parse(text);
                benchmark::DoNotOptimize(value);
            }
        });
    bench.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadJson)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
