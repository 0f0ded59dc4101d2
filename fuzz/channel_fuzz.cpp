// Fuzzes page-message acceptance and dispatch over a real vault in a temporary folder.
//
// One input is up to 32 page messages, one per line, handled in order like the wire host handles them
// (a line "@page <address>" sets the posting page). Before each input the vault is emptied of
// credentials and collections and the session is put back to open, so inputs do not depend on each
// other. The vault is seeded once (support/seeded_vault.hpp), with a fixed key and one-time-password
// secret and a verifier that matches nothing, so that no message can start the costly key
// derivation; the clock is fixed, so the code in the seeds stays valid.
//
// A fault is anything that ends the process (crash, sanitizer report, leak) and any message that
// does not get exactly what acceptance promises: one console entry for an unreadable message, nothing
// for a dropped one or the page-load notice, and one well-formed reply script for everything else.

#include "base/clock.hpp"
#include "commands/app_state.hpp"
#include "crypto/totp.hpp"
#include "support/exec_sql.hpp"
#include "support/seeded_vault.hpp"
#include "wire_host/reply_reader.hpp"
#include "wire_host/wire_session.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace brindlex;

constexpr const char* wire_token = "fuzz-token-012345678";
constexpr std::int64_t fuzz_now = 1'750'000'000;
// Base32 of 20 fixed bytes; the seeds carry its code at fuzz_now.
constexpr const char* fuzz_otp_secret = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP";
constexpr const char* seed_code = "296817";
constexpr std::size_t max_messages = 32;

struct Harness {
    std::filesystem::path folder;
    std::optional<wire::WireSession> session;
    crypto::VaultKey key;
};

Harness* harness = nullptr;

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "channel_fuzz: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

void remove_folder() {
    if (harness != nullptr) {
        harness->session.reset();
        std::error_code ignored;
        std::filesystem::remove_all(harness->folder, ignored);
    }
}

void reset_vault() {
    auto state = harness->session->state();
    {
        auto db = state->db->lock();
        testing::exec_sql(*db, "DELETE FROM credentials; DELETE FROM collections; DELETE FROM audit_log; "
                               "DELETE FROM sqlite_sequence;");
    }
    auto session = state->session->lock();
    session->credential_cache.clear();
    commands::hold_vault_key(*session, harness->key.copy());
    commands::open_session(*session);
    harness->session->set_page_url("brindlex://localhost/");
}

void check_message(std::string_view line) {
    static constexpr std::string_view page_directive = "@page ";
    if (line.starts_with(page_directive)) {
        harness->session->set_page_url(std::string(line.substr(page_directive.size())));
        return;
    }
    std::vector<std::string> scripts;
    const channel::AcceptOutcome outcome = harness->session->post(line, scripts);
    switch (outcome.status) {
    case channel::AcceptStatus::json_error:
        if (scripts.size() != 1 || !scripts[0].starts_with("console.error(")) {
            fail("unreadable message without exactly one console entry", line);
        }
        return;
    case channel::AcceptStatus::dropped:
    case channel::AcceptStatus::initialized:
        if (!scripts.empty()) {
            fail("a script for a message that gets no reply", line);
        }
        return;
    case channel::AcceptStatus::answered:
    case channel::AcceptStatus::dispatched:
        if (scripts.size() != 1) {
            fail(scripts.empty() ? "no reply" : "more than one reply", line);
        }
        if (!wire::read_reply(scripts[0])) {
            fail("a reply script that does not read back", scripts[0]);
        }
        return;
    }
    fail("unknown outcome", line);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    base::set_clock_source_for_testing([] { return fuzz_now; });
    if (crypto::totp_code_at(fuzz_otp_secret, fuzz_now) != std::optional<std::string>(seed_code)) {
        fail("setup", "the seeds' one-time code is not the code at the fixed time");
    }
    // A memory-backed folder where there is one: every statement commits on its own, and syncing
    // each to a disk would dominate the run.
    char shm_pattern[] = "/dev/shm/brindlex-fuzz-XXXXXX";
    char tmp_pattern[] = "/tmp/brindlex-fuzz-XXXXXX";
    char* pattern = mkdtemp(shm_pattern) != nullptr ? shm_pattern : mkdtemp(tmp_pattern);
    if (pattern == nullptr) {
        fail("setup", "cannot make a temporary folder");
    }
    static Harness instance;
    harness = &instance;
    harness->folder = pattern;
    std::atexit(remove_folder);
    auto opened = wire::WireSession::open(harness->folder, wire_token);
    if (!opened) {
        fail("setup", opened.error());
    }
    harness->session.emplace(std::move(*opened));
    std::array<std::uint8_t, crypto::VaultKey::size> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    harness->key = crypto::VaultKey(bytes);
    auto db = harness->session->state()->db->lock();
    testing::write_master_record(*db, harness->key, fuzz_otp_secret, {.written_at = fuzz_now});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    reset_vault();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t handled = 0; handled < max_messages && !input.empty(); ++handled) {
        const std::size_t end = input.find('\n');
        check_message(input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
    return 0;
}
