// After sign-out, the wire host keeps no plain secret in its memory: the test drives the real host
// program through set-up, sign-in and credential work with distinctive marker secrets, signs out,
// then reads every readable mapping of the host through /proc/<pid>/mem and counts each marker in
// every form the program writes it (raw UTF-8, JSON-escaped, inside the JSON.parse literal, the
// one-time-password secret as Base32 text, as its decoded bytes and inside the key URI).

#include "channel/json_text.hpp"
#include "crypto/base32.hpp"
#include "crypto/field_cipher.hpp"
#include "crypto/kdf.hpp"
#include "database/database.hpp"
#include "database/operations.hpp"
#include "support/otp_codes.hpp"
#include "support/temp_dir.hpp"
#include "support/write_json.hpp"
#include "wire_fixture.hpp"
#include "wire_host/host_process.hpp"
#include "wire_host/reply_reader.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace brindlex::testing {
namespace {

// Sends one line to the host and returns the one line that answers it (empty when none comes).
std::string ask(wire::HostProcess& host, const std::string& line) {
    if (!host.send(line + "\n")) {
        return {};
    }
    return host.read_line(std::chrono::minutes(2)).value_or("");
}

// Larger mappings are reservations, not data: the address sanitizer's shadow memory spans
// terabytes. The program's own heap and stacks are far smaller.
constexpr std::uint64_t largest_region = std::uint64_t{1} << 30;

struct Region {
    std::string mapping; // its line in /proc/<pid>/maps
    std::string bytes;
};

// Every readable mapping of the process (up to the size above), read through /proc/<pid>/mem.
std::vector<Region> read_memory(pid_t pid) {
    std::vector<Region> regions;
    std::ifstream maps(fmt::format("/proc/{}/maps", pid));
    const int mem = open(fmt::format("/proc/{}/mem", pid).c_str(), O_RDONLY);
    if (mem < 0) {
        return regions;
    }
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range;
        std::string perms;
        fields >> range >> perms;
        if (perms.empty() || perms[0] != 'r' || line.find("[vvar") != std::string::npos ||
            line.find("[vsyscall]") != std::string::npos) {
            continue;
        }
        const auto dash = range.find('-');
        const std::uint64_t begin = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (end - begin > largest_region) {
            continue;
        }
        std::string bytes(end - begin, '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n =
                pread(mem, bytes.data() + got, bytes.size() - got, static_cast<off_t>(begin + got));
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        regions.push_back({line, std::move(bytes)});
    }
    close(mem);
    return regions;
}

// How often `needle` stands in the regions; where, in `places`.
std::size_t count_in(const std::vector<Region>& regions, std::string_view needle, std::string& places) {
    std::size_t count = 0;
    for (const Region& region : regions) {
        for (auto at = region.bytes.find(needle); at != std::string::npos;
             at = region.bytes.find(needle, at + 1)) {
            ++count;
            places += fmt::format("  {} bytes at +{:#x} in {}\n", needle.size(), at, region.mapping);
        }
    }
    return count;
}

// A text as it stands inside a JSON string, and inside the JSON.parse('…') literal of a long reply.
std::string json_escaped(std::string_view text) {
    const std::string quoted = write_json(channel::Json(std::string(text)));
    return quoted.substr(1, quoted.size() - 2);
}
std::string parse_literal(std::string_view json) {
    std::string out;
    for (const char c : json) {
        if (c == '\\' || c == '\'') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// Every form of one secret text the program may write.
std::vector<std::string> forms_of(std::string_view text) {
    std::vector<std::string> forms{std::string(text)};
    for (std::string form : {json_escaped(text), parse_literal(json_escaped(text))}) {
        if (std::find(forms.begin(), forms.end(), form) == forms.end()) {
            forms.push_back(std::move(form));
        }
    }
    return forms;
}

std::string string_argument(std::string_view text) {
    return write_json(channel::Json(std::string(text)));
}

std::string request(std::string_view service, std::string_view username, std::string_view password,
                    std::string_view url, std::string_view notes) {
    return fmt::format(
        R"({{"req":{{"service":{},"username":{},"password":{},"url":{},"notes":{},"collection":null}}}})",
        string_argument(service), string_argument(username), string_argument(password), string_argument(url),
        string_argument(notes));
}

// The value a reply line carries (fails the test unless it is a success reply).
channel::Json success_value(const std::string& line) {
    EXPECT_TRUE(line.starts_with("reply ")) << line;
    const auto reply = wire::read_reply(std::string_view(line).substr(std::min<std::size_t>(line.size(), 6)));
    EXPECT_TRUE(reply.has_value()) << line;
    if (!reply) {
        return {};
    }
    EXPECT_EQ(reply->function_id, callback_id) << line;
    return reply->value;
}

TEST(WireHostMemory, KeepsNoPlainSecretAfterSignOut) {
    TempDir dir;
    const auto folder = dir.path() / "vault";
    // Distinctive texts, some short enough to live inside a string object, some with characters that
    // JSON escapes, long ones that pass through the JSON.parse form.
    const std::string master_password = "Maestra-QZX7-Marcador-ñ-2024";
    struct Marker {
        std::string service;
        std::string username;
        std::string password;
        std::string url;
        std::string notes;
    };
    const std::vector<Marker> credentials = {
        {"Servicio uno", "uQz7kW", "pQz7\"k\\W9!", "https://uqz7.example/login", "nQz7 nota\ncon salto"},
        {"Servicio dos", "usuario-QZ8-largo@correo.es", "Clave-QZ8-muy-larga-y-secreta-0123456789",
         "https://qz8.example.com/acceso/largo", std::string(300, 'n') + "QZ8-nota-larga-ñ"},
        {"Servicio tres", "QZ9u", "QZ9p'x", "https://qz9.example", "QZ9 nota </script> \u2028"},
    };
    const std::string replaced_password = "Reemplazada-QZ10-clave-vieja";

    std::signal(SIGPIPE, SIG_IGN); // a host that is gone fails the question instead
    auto started = wire::HostProcess::start(BRINDLEX_WIRE_HOST, folder, wire_token);
    ASSERT_TRUE(started) << started.error();
    wire::HostProcess& host = **started;

    const std::string uri =
        success_value(
            ask(host, page_message("cmd_initialize_vault", fmt::format(R"({{"masterPassword":{}}})",
                                                                       string_argument(master_password)))))
            .get<std::string>();
    const std::string secret = secret_of_uri(uri);
    const std::string code = current_code(secret);

    EXPECT_EQ(success_value(
                  ask(host, page_message("cmd_verify_otp_setup", fmt::format(R"({{"code":"{}"}})", code)))),
              channel::Json(true));
    EXPECT_EQ(
        success_value(ask(host, page_message("cmd_login", fmt::format(R"({{"masterPassword":{}}})",
                                                                      string_argument(master_password))))),
        channel::Json(true));
    EXPECT_TRUE(success_value(
                    ask(host, page_message("cmd_verify_login_otp", fmt::format(R"({{"code":"{}"}})", code))))
                    .is_array());
    // A list long enough for the JSON.parse form; these come first so that the messages with the
    // secrets are the longest recent ones (a reused buffer keeps the tail of a longer text).
    for (int i = 0; i < 40; ++i) {
        success_value(
            ask(host, page_message("cmd_add_credential", request(fmt::format("Relleno {}", i), "relleno",
                                                                 "relleno", std::string(300, 'r'), "x"))));
    }
    std::int64_t first_id = 0;
    for (std::size_t i = 0; i < credentials.size(); ++i) {
        const Marker& m = credentials[i];
        const channel::Json added = success_value(
            ask(host, page_message("cmd_add_credential",
                                   request(m.service, m.username, i == 0 ? replaced_password : m.password,
                                           m.url, m.notes))));
        if (i == 0) {
            first_id = added.value("id", std::int64_t{0});
        }
    }
    const Marker& first = credentials[0];
    success_value(ask(
        host,
        page_message(
            "cmd_update_credential",
            fmt::format(R"({{"id":{},)", first_id) +
                request(first.service, first.username, first.password, first.url, first.notes).substr(1))));
    EXPECT_EQ(success_value(ask(host, page_message("cmd_get_credentials"))).size(), credentials.size() + 40);
    success_value(ask(host, page_message("cmd_search_credentials", R"({"query":"servicio"})")));
    EXPECT_EQ(success_value(
                  ask(host, page_message("cmd_verify_login_otp", fmt::format(R"({{"code":"{}"}})", code))))
                  .size(),
              credentials.size() + 40);
    EXPECT_EQ(success_value(ask(host, page_message("cmd_logout"))), channel::Json(nullptr));
    EXPECT_EQ(success_value(ask(host, page_message("cmd_get_session_status"))), channel::Json(false));

    const std::vector<Region> memory = read_memory(host.pid());
    ASSERT_FALSE(memory.empty());

    // The backup codes never leave the host: read them from the vault with the master password.
    std::vector<std::string> backup_codes;
    {
        auto db = database::open_database((folder / "vault.db").string());
        ASSERT_TRUE(db.has_value());
        const auto config = database::load_master_config(*db);
        ASSERT_TRUE(config.has_value());
        const auto salt = crypto::base32_decode(config->salt).value();
        crypto::KdfWorkspace workspace;
        const auto key = crypto::derive_key(master_password,
                                            std::span<const std::uint8_t, 32>(salt.data(), 32), workspace);
        ASSERT_TRUE(key.has_value());
        const auto codes = channel::read_json(crypto::decrypt_field(config->otp_backup_codes, *key).value());
        ASSERT_TRUE(codes.has_value());
        for (const auto& entry : *codes) {
            backup_codes.push_back(entry.get<std::string>());
        }
    }
    ASSERT_FALSE(backup_codes.empty());

    // Counts per secret class, every form of every text summed.
    std::map<std::string, std::size_t> found;
    std::map<std::string, std::string> places;
    const auto add = [&](const std::string& group, std::string_view text) {
        for (const std::string& form : forms_of(text)) {
            found[group] += count_in(memory, form, places[group]);
        }
    };
    add("master password", master_password);
    add("otp secret", secret);
    add("otp key URI", uri);
    {
        const auto bytes = crypto::base32_decode(secret).value();
        found["otp secret"] +=
            count_in(memory, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                     places["otp secret"]);
    }
    for (const std::string& backup : backup_codes) {
        add("backup codes", backup);
    }
    for (const Marker& m : credentials) {
        add("user names", m.username);
        add("passwords", m.password);
        add("addresses", m.url);
        add("notes", m.notes);
    }
    add("passwords", replaced_password);

    std::string summary;
    for (const auto& [group, count] : found) {
        summary += fmt::format("{}: {}; ", group, count);
    }
    RecordProperty("copies", summary);
    std::printf("copies after sign-out: %s\n", summary.c_str());
    for (const auto& [group, count] : found) {
        EXPECT_EQ(count, 0u) << group << ", found:\n" << places[group];
    }
}

} // namespace
} // namespace brindlex::testing
