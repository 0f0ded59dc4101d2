#include "commands/backup_codes_text.hpp"
#include "commands/command_fixture.hpp"
#include "commands/commands.hpp"
#include "commands/released_blocks.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace brindlex::commands {
namespace {

using namespace std::string_literals;
using testing::scan_released_blocks;

TEST(BackupCodesText, WritesTheCompactJsonArrayOfTheCodes) {
    const struct {
        std::vector<std::string> codes;
        std::string text;
    } cases[] = {
        {{}, "[]"},
        {{"12345678"}, R"(["12345678"])"},
        {{"12345678", "00000000", "98765432"}, R"(["12345678","00000000","98765432"])"},
        {{"ABCD-1234", ""}, R"(["ABCD-1234",""])"},
        // What JSON escapes, escaped as JSON writers escape it.
        {{"a\"b", "c\\d", "~ !"}, R"(["a\"b","c\\d","~ !"])"},
    };
    for (const auto& c : cases) {
        const auto text = backup_codes_text(c.codes);
        ASSERT_TRUE(text.has_value()) << c.text;
        EXPECT_EQ(*text, c.text);
    }
}

TEST(BackupCodesText, RefusesABytePlainJsonCannotCarryAsItIs) {
    for (const std::string& bad : {"1234\n5678"s, "1234\x01"s, "\x7f"s, "12\0"s, "ñ"s, "\xff"s}) {
        const auto text = backup_codes_text(std::vector<std::string>{"12345678", bad});
        ASSERT_FALSE(text.has_value());
        EXPECT_EQ(text.error(), "Código de respaldo con un carácter no admitido");
    }
}

// Every run of `window` bytes of `text`: a text that grows while being written leaves its first bytes
// in the block it leaves.
std::vector<std::string> windows_of(std::string_view text, std::size_t window = 6) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at + window <= text.size(); ++at) {
        out.emplace_back(text.substr(at, window));
    }
    return out;
}

TEST(BackupCodesText, IsWrittenInTheRoomItWasSizedForAndLeavesNoCopyBehind) {
    const struct {
        const char* name;
        std::vector<std::string> codes;
        // What is written before the text is returned or refused.
        std::string written;
        bool refused;
    } cases[] = {
        {"ten codes as vault creation makes them",
         {"40917365", "02748193", "88310274", "59026481", "13579246", "70418253", "96302517", "24681357",
          "31807462", "65290318"},
         R"(["40917365","02748193","88310274","59026481","13579246","70418253","96302517","24681357",)"
         R"("31807462","65290318"])",
         false},
        {"codes with what JSON escapes",
         {R"(12"34"56"78)", R"(87\65\43\21)", R"("""""""")"},
         R"(["12\"34\"56\"78","87\\65\\43\\21","\"\"\"\"\"\"\"\""])",
         false},
        {"a byte refused after nine codes",
         {"40917365", "02748193", "88310274", "59026481", "13579246", "70418253", "96302517", "24681357",
          "31807462", "6529\n"},
         R"(["40917365","02748193","88310274","59026481","13579246","70418253","96302517","24681357",)"
         R"("31807462","6529)",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::expected<std::string, std::string> text;
        const testing::ReleasedBlocks released =
            scan_released_blocks(windows_of(c.written), [&] { text = backup_codes_text(c.codes); });
        EXPECT_EQ(released.found, std::vector<std::string>{});
        ASSERT_EQ(text.has_value(), !c.refused);
        if (text) {
            EXPECT_EQ(*text, c.written);
        }
    }
}

// The same through vault creation, whose codes are random: a piece of the codes' JSON array is
// looked for instead, the seam between two codes.
TEST(BackupCodesText, VaultCreationReleasesNoBlockWithTheCodesInIt) {
    const testing::FixedClock clock(testing::test_now);
    const testing::TempDir dir;
    AppState state = testing::open_state(dir.file("vault.db"));
    CommandResult<std::string> uri;
    const testing::ReleasedBlocks released = scan_released_blocks(
        {"\",\""}, [&] { uri = cmd_initialize_vault(testing::test_master_password, state); });
    ASSERT_TRUE(uri.has_value()) << uri.error();
    EXPECT_GT(released.released, 0u);
    EXPECT_EQ(released.found, std::vector<std::string>{});
}

} // namespace
} // namespace brindlex::commands
