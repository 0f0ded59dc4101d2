// The wire host program itself: lines in, one outcome line per message out.

#include "channel/replies.hpp"
#include "support/temp_dir.hpp"
#include "wire_fixture.hpp"
#include "wire_host/reply_reader.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace brindlex::testing {
namespace {

std::vector<std::string> run_host(const TempDir& dir, const std::vector<std::string>& input, int* exit_code) {
    const auto in = dir.file("in.txt");
    const auto out = dir.file("out.txt");
    {
        std::ofstream file(in);
        for (const std::string& line : input) {
            file << line << '\n';
        }
    }
    const std::string command = std::string("'") + BRINDLEX_WIRE_HOST + "' '" +
                                (dir.path() / "vault").string() + "' '" + wire_token + "' < '" + in.string() +
                                "' > '" + out.string() + "'";
    const int status = std::system(command.c_str());
    *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::vector<std::string> lines;
    std::ifstream file(out);
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(WireHost, AnswersEachMessageWithOneOutcomeLine) {
    TempDir dir;
    int exit_code = -1;
    const std::vector<std::string> lines =
        run_host(dir,
                 {
                     page_message("cmd_has_vault"),
                     R"({"cmd":"cmd_has_vault","callback":1,"error":2})",
                     "not json",
                     page_message("cmd_generate_password", R"({"x":1})"),
                     page_message("CMD_LOGIN"),
                     page_message("__initialized", R"({"url":"brindlex://localhost/"})"),
                     "@page https://example.com/",
                     page_message("cmd_has_vault"),
                 },
                 &exit_code);
    EXPECT_EQ(exit_code, 0);
    ASSERT_EQ(lines.size(), 8u);

    const auto value_of = [](const std::string& line) {
        EXPECT_TRUE(line.starts_with("reply ")) << line;
        const auto reply = wire::read_reply(std::string_view(line).substr(6));
        EXPECT_TRUE(reply.has_value()) << line;
        return reply ? std::make_pair(reply->function_id, reply->value)
                     : std::make_pair(std::uint64_t{0}, channel::Json());
    };
    EXPECT_EQ(value_of(lines[0]), std::make_pair(callback_id, channel::Json(false)));
    EXPECT_TRUE(lines[1].starts_with("dropped ")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("console JSON error: parse error")) << lines[2];
    const auto password = value_of(lines[3]);
    EXPECT_EQ(password.first, callback_id);
    EXPECT_EQ(password.second.get<std::string>().size(), 32u);
    EXPECT_EQ(value_of(lines[4]), std::make_pair(error_id, channel::Json("command CMD_LOGIN not found")));
    EXPECT_EQ(lines[5], "initialized brindlex://localhost/");
    EXPECT_EQ(lines[6], "page https://example.com/");
    const auto refused = value_of(lines[7]);
    EXPECT_EQ(refused.first, error_id);
    EXPECT_EQ(refused.second,
              "command cmd_has_vault refused: the page at https://example.com is not served by "
              "this program");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "vault" / "vault.db"));
}

TEST(WireHost, RefusesBadUsage) {
    const std::string command =
        std::string("'") + BRINDLEX_WIRE_HOST + "' only-one-argument < /dev/null 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace
} // namespace brindlex::testing
