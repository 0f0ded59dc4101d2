// The wire host, killed with SIGKILL at random moments while a stream of writes goes in, never loses
// a write it answered and never leaves one half done.
//
// Each case drives one vault: a host signs in, gets a random batch of writes at once, and is killed
// after a random number of answers plus a random pause, often in the middle of a write. After each
// kill a new host signs in (the real key derivation and one-time code), and what it loads must be
// the answered writes plus some first part of the writes in doubt, each whole; the vault file itself
// must pass the engine's integrity check, and no credential may carry a collection name that no
// collection has. The seeds are fixed but for one case that draws its seed and logs it.
//   BRINDLEX_CRASH_KILLS  kills per case (default 6)
//   BRINDLEX_CRASH_SEED   the drawn case's seed, to repeat a run

#include "support/otp_codes.hpp"
#include "support/temp_dir.hpp"
#include "vault_model.hpp"
#include "wire_host/host_process.hpp"
#include "wire_host/reply_reader.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

namespace brindlex::crash {
namespace {

using wire::HostProcess;

using channel::Json;
using namespace std::chrono_literals;

constexpr const char* token = "crash-token-01234567";
constexpr const char* master_password = "Contraseña-Segura-2024";
constexpr auto reply_timeout = 60s;

constexpr int default_kills = 6;

int kills_per_case() {
    const char* value = std::getenv("BRINDLEX_CRASH_KILLS");
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : default_kills;
}

struct Reply {
    bool success = false;
    Json value;
};

// Numbers each page message of one host and reads its answers.
class Driver {
public:
    explicit Driver(HostProcess& host) : host_(host) {}

    std::string message(const std::string& cmd, const Json& args) {
        Json out = Json::object();
        out["cmd"] = cmd;
        out["callback"] = next_id_;
        out["error"] = next_id_ + 1;
        out["__APP_IPC_TOKEN__"] = token;
        for (auto it = args.begin(); it != args.end(); ++it) {
            out[it.key()] = it.value();
        }
        expected_.push_back(next_id_);
        next_id_ += 2;
        return out.dump() + "\n";
    }

    // The answer to the oldest message not yet answered; nothing when the output ended first.
    std::optional<Reply> answer(std::chrono::milliseconds timeout) {
        const auto line = host_.read_line(timeout);
        if (!line) {
            return std::nullopt;
        }
        EXPECT_TRUE(line->starts_with("reply ")) << *line;
        const auto read =
            wire::read_reply(std::string_view(*line).substr(std::min<std::size_t>(6, line->size())));
        EXPECT_TRUE(read.has_value()) << *line;
        if (!read || expected_.empty()) {
            return std::nullopt;
        }
        const std::uint64_t callback = expected_.front();
        expected_.erase(expected_.begin());
        EXPECT_TRUE(read->function_id == callback || read->function_id == callback + 1) << *line;
        return Reply{read->function_id == callback, read->value};
    }

    Reply call(const std::string& cmd, const Json& args = Json::object()) {
        EXPECT_TRUE(host_.send(message(cmd, args)));
        auto reply = answer(reply_timeout);
        EXPECT_TRUE(reply.has_value()) << cmd << " got no answer";
        return reply.value_or(Reply{});
    }

private:
    HostProcess& host_;
    std::uint64_t next_id_ = 1;
    std::vector<std::uint64_t> expected_;
};

// The engine's own view of the file, through a connection of the test's while a host holds it open.
void check_file(const std::filesystem::path& vault) {
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open_v2(vault.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const auto value = [connection](const char* sql) {
        std::string out = "<no row>";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            out = text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
        }
        sqlite3_finalize(statement);
        return out;
    };
    EXPECT_EQ(value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(value("SELECT count(*) FROM master_config"), "1");
    // A rename or a delete left half done would show here as a name without its collection.
    EXPECT_EQ(value("SELECT count(*) FROM credentials WHERE collection IS NOT NULL AND "
                    "collection NOT IN (SELECT name FROM collections)"),
              "0");
    sqlite3_close(connection);
}

std::string listing(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& row : rows) {
        out += "\n  " + row;
    }
    return out;
}

struct Tally {
    int kills = 0;
    int answered = 0;
    int in_doubt = 0;
    int in_doubt_applied = 0;
};

void run_case(std::uint64_t seed, int kills) {
    std::signal(SIGPIPE, SIG_IGN);
    const testing::TempDir dir;
    const auto folder = dir.path() / "vault";
    WriteStream stream(seed);
    std::mt19937_64& random = stream.random();
    VaultModel model;
    std::vector<Write> in_doubt;
    std::string secret;
    Tally tally;

    for (int round = 0; round <= kills; ++round) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", after kill " << round);
        auto started = HostProcess::start(BRINDLEX_WIRE_HOST, folder, token);
        ASSERT_TRUE(started.has_value()) << started.error();
        HostProcess& host = **started;
        Driver driver(host);

        if (round == 0) {
            const Reply created = driver.call("cmd_initialize_vault", {{"masterPassword", master_password}});
            ASSERT_TRUE(created.success) << created.value.dump();
            const std::string uri = created.value.get<std::string>();
            secret = testing::secret_of_uri(uri);
        } else {
            const Reply login = driver.call("cmd_login", {{"masterPassword", master_password}});
            ASSERT_TRUE(login.success && login.value == Json(true)) << login.value.dump();
        }
        const Reply opened = driver.call("cmd_verify_login_otp", {{"code", testing::current_code(secret)}});
        ASSERT_TRUE(opened.success) << opened.value.dump();
        const Reply collections = driver.call("cmd_get_all_collections");
        ASSERT_TRUE(collections.success) << collections.value.dump();

        // What the new sign-in loads: every answered write and a first part of those in doubt.
        const auto credential_list = credential_rows(opened.value);
        const auto collection_list = collection_rows(collections.value);
        const VaultModel answered = model;
        const auto applied = settle(model, in_doubt, credential_list, collection_list);
        if (!applied) {
            std::vector<std::string> writes;
            for (const Write& w : in_doubt) {
                writes.push_back(w.describe());
            }
            FAIL() << "the vault holds no state the answered writes allow; writes in doubt:"
                   << listing(writes) << "\nloaded credentials:" << listing(credential_list)
                   << "\nanswered writes give:" << listing(answered.credential_rows())
                   << "\nloaded collections:" << listing(collection_list)
                   << "\nanswered writes give:" << listing(answered.collection_rows());
        }
        tally.in_doubt_applied += static_cast<int>(*applied);
        in_doubt.clear();
        check_file(folder / "vault.db");
        if (::testing::Test::HasFailure()) {
            return;
        }
        if (round == kills) {
            EXPECT_EQ(host.finish(), 0);
            break;
        }

        // A batch of writes sent at once; the host is killed after some answers and a pause.
        const int count = static_cast<int>(random() % 40) + 1;
        std::vector<Write> batch;
        VaultModel expected = model;
        std::string text;
        for (int i = 0; i < count; ++i) {
            Write w = stream.next(expected);
            if (w.succeeds) {
                w.effect(expected);
            }
            text += driver.message(w.cmd, w.args);
            batch.push_back(std::move(w));
        }
        ASSERT_TRUE(host.send(text));
        const int answers_before_kill = static_cast<int>(random() % static_cast<std::uint64_t>(count + 1));
        const auto pause = std::chrono::microseconds(random() % 3000);

        std::size_t done = 0;
        const auto take_answer = [&](std::chrono::milliseconds timeout) {
            auto reply = driver.answer(timeout);
            if (!reply) {
                return false;
            }
            const Write& w = batch[done];
            EXPECT_EQ(reply->success, w.succeeds) << w.describe() << " answered " << reply->value.dump();
            if (w.new_id && reply->success) {
                const Json& id = reply->value.is_object() ? reply->value.at("id") : reply->value;
                EXPECT_EQ(id, Json(*w.new_id)) << w.describe();
            }
            if (reply->success && w.succeeds) {
                w.effect(model);
            }
            ++done;
            ++tally.answered;
            return true;
        };
        while (static_cast<int>(done) < answers_before_kill) {
            ASSERT_TRUE(take_answer(reply_timeout)) << "no answer to " << batch[done].describe();
        }
        std::this_thread::sleep_for(pause);
        host.kill();
        ++tally.kills;
        // Answers written before the kill count as answered too.
        while (done < batch.size() && take_answer(1000ms)) {
        }
        in_doubt.assign(batch.begin() + static_cast<long>(done), batch.end());
        tally.in_doubt += static_cast<int>(in_doubt.size());
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    std::cout << "crash: seed " << seed << ": " << tally.kills << " kills survived, " << tally.answered
              << " answered writes, none lost; " << tally.in_doubt << " writes in doubt, "
              << tally.in_doubt_applied << " of them found applied whole\n";
    ::testing::Test::RecordProperty("kills", tally.kills);
    ::testing::Test::RecordProperty("answered_writes", tally.answered);
}

class CrashTest : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(CrashTest, KilledHostsLoseNoAnsweredWriteAndLeaveNoneHalfDone) {
    run_case(GetParam(), kills_per_case());
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, CrashTest, ::testing::Values(20240101u, 7u, 1234567u));

std::uint64_t drawn_seed() {
    if (const char* value = std::getenv("BRINDLEX_CRASH_SEED")) {
        return std::strtoull(value, nullptr, 10);
    }
    return std::random_device{}();
}

TEST(CrashTestDrawn, KilledHostsLoseNoAnsweredWriteAndLeaveNoneHalfDone) {
    const std::uint64_t seed = drawn_seed();
    std::cout << "crash: drawn seed " << seed << " (BRINDLEX_CRASH_SEED=" << seed << " repeats it)\n";
    RecordProperty("seed", std::to_string(seed));
    run_case(seed, kills_per_case());
}

} // namespace
} // namespace brindlex::crash
