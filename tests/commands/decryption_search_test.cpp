/*
 * Tests that sealed credential rows open into plaintext records, that search matches the service
 * alone without regard to case, and the lower-casing that search relies on. Helper rows seal every
 * field under a chosen key, so a row can be spoiled one field at a time by resealing it under a
 * second key or replacing its text. decrypt_all_credentials is expected to drop each row that
 * fails and keep the rest in input order. Search tests run on a CommandTest fixture whose session
 * is opened and filled in SetUp, and a separate test checks that search refuses while the session
 * is not open.
 */
#include "commands/command_fixture.hpp"
#include "commands/decryption.hpp"
#include "commands/errors.hpp"
#include "commands/text_case.hpp"
#include "crypto/field_cipher.hpp"
#include "support/lower_case.hpp"
#include "support/opened_list.hpp"

#include <gtest/gtest.h>
#include <string>

namespace brindlex::commands {
namespace {

using database::CredentialEncrypted;
using testing::CommandTest;
using testing::lower_case;

// Keys built here differ only in their first byte, so key_with(1) and key_with(2) give two
// distinct keys for sealing and opening.
crypto::VaultKey key_with(std::uint8_t first) {
    crypto::VaultKey key;
    key.mutable_bytes()[0] = first;
    return key;
}

// value() throws if encryption fails, which ends the test rather than building a row without
// sealed text.
std::string seal(std::string_view plain, const crypto::VaultKey& key) {
    return crypto::encrypt_field(plain, key).value();
}

// Favourite is set for even ids and the timestamps derive from the id: id 3 gives favorite false,
// created_at 103 and updated_at 203, which the first test expects back.
CredentialEncrypted row(std::int64_t id, std::string service, const crypto::VaultKey& key) {
    return CredentialEncrypted{.id = id,
                               .service = std::move(service),
                               .username_encrypted = seal("usuario", key),
                               .password_encrypted = seal("clave", key),
                               .url_encrypted = seal("https://ejemplo.es", key),
                               .notes_encrypted = seal("notas", key),
                               .favorite = id % 2 == 0,
                               .collection = "Casa",
                               .created_at = 100 + id,
                               .updated_at = 200 + id};
}

// Reduces a result list to its ids so that order and membership can be checked in one assertion.
std::vector<std::int64_t> ids(const std::vector<CredentialPlaintext>& list) {
    std::vector<std::int64_t> out;
    for (const auto& record : list) {
        out.push_back(record.id);
    }
    return out;
}

TEST(Decryption, EveryRowThatOpensGivesItsRecordInInputOrder) {
    const auto key = key_with(1);
    // Input is id 3 then 2, with services Zeta then Alfa, so the expected 3, 2 shows that neither
    // id nor service is used for sorting.
    const auto records = decrypt_all_credentials({row(3, "Zeta", key), row(2, "Alfa", key)}, key);
    ASSERT_EQ(ids(records), (std::vector<std::int64_t>{3, 2}));
    const CredentialPlaintext expected{.id = 3,
                                       .service = "Zeta",
                                       .username = "usuario",
                                       .password = "clave",
                                       .url = "https://ejemplo.es",
                                       .notes = "notas",
                                       .favorite = false,
                                       .collection = "Casa",
                                       .created_at = 103,
                                       .updated_at = 203};
    EXPECT_EQ(records[0], expected);
    // Row 2 has an even id, so its favourite flag must come through as true.
    EXPECT_TRUE(records[1].favorite);
}

TEST(Decryption, RowsThatDoNotOpenAreLeftOutAndTheOthersKeepTheirOrder) {
    const auto key = key_with(1);
    const auto other = key_with(2);
    // Each spoiled row breaks one different field, either by sealing it under the other key, by
    // using text that is not sealed output, or by using an empty text. Any one of these must drop
    // the whole row.
    auto bad_password = row(2, "B", key);
    bad_password.password_encrypted = seal("clave", other);
    auto bad_url = row(3, "C", key);
    bad_url.url_encrypted = seal("https://x", other);
    auto bad_notes = row(4, "D", key);
    bad_notes.notes_encrypted = "no-es-base32";
    auto empty_url = row(5, "E", key);
    empty_url.url_encrypted = ""; // an empty text is no sealed text
    auto bad_username = row(6, "F", key);
    bad_username.username_encrypted = seal("u", other);
    const auto records = decrypt_all_credentials(
        {row(1, "A", key), bad_password, bad_url, bad_notes, empty_url, bad_username, row(7, "G", key)}, key);
    // Only the two intact rows, 1 and 7, survive, and they stay in input order.
    EXPECT_EQ(ids(records), (std::vector<std::int64_t>{1, 7}));
    EXPECT_EQ(decrypt_credential(key, bad_url), std::nullopt);
}

TEST(Decryption, AbsentAddressAndNotesStayAbsent) {
    const auto key = key_with(1);
    auto bare = row(1, "A", key);
    // Unlike the empty string above, a reset optional means there is no field to open, so the
    // record must still decrypt with these fields absent.
    bare.url_encrypted.reset();
    bare.notes_encrypted.reset();
    bare.collection.reset();
    const auto record = decrypt_credential(key, bare);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->url, std::nullopt);
    EXPECT_EQ(record->notes, std::nullopt);
    EXPECT_EQ(record->collection, std::nullopt);
}

TEST(Decryption, NoRowsOrOnlyBadRowsGiveAnEmptyList) {
    const auto key = key_with(1);
    EXPECT_TRUE(decrypt_all_credentials({}, key).empty());
    // Rows sealed under keys 9 and 8 all fail to open under key 1, which leaves nothing.
    EXPECT_TRUE(decrypt_all_credentials({row(1, "A", key_with(9)), row(2, "B", key_with(8))}, key).empty());
    // The all-zero key of an empty session opens nothing sealed under a real key.
    EXPECT_TRUE(decrypt_all_credentials({row(1, "A", key)}, crypto::VaultKey{}).empty());
}

struct LowerCase {
    std::string text;
    std::string lowered;
};

class FullLowerCasing : public ::testing::TestWithParam<LowerCase> {};

// Each case runs lower_case on the text and compares the bytes exactly.
TEST_P(FullLowerCasing, FollowsTheDefaultUnicodeMapping) {
    EXPECT_EQ(lower_case(GetParam().text), GetParam().lowered);
}

// The cases cover plain ASCII, accented Latin letters, the empty text, and an expansion to more
// code points. They also cover Greek final sigma, the capital sharp s, and fullwidth letters
// beside fullwidth digits that stay as they are. The last case has a stray byte that turns into
// the given bytes while the letter after it is still lowered.
INSTANTIATE_TEST_SUITE_P(
    Cases, FullLowerCasing,
    ::testing::Values(LowerCase{"MAIL", "mail"}, LowerCase{"CAFÉ", "café"}, LowerCase{"Ñandú", "ñandú"},
                      LowerCase{"", ""},
                      // One character becomes two code points; no Turkish dotless i from any locale.
                      LowerCase{"İ", "i\xCC\x87"}, LowerCase{"I", "i"},
                      // A capital sigma ending a word becomes the final sigma.
                      LowerCase{"ΟΔΟΣ", "οδος"}, LowerCase{"ΣΑΣ ΟΔΟΣ", "σας οδος"}, LowerCase{"ẞ", "ß"},
                      LowerCase{"１２ＡＢ", "１２ａｂ"},
                      LowerCase{"a\xff"
                                "B",
                                "a\xEF\xBF\xBD"
                                "b"}));

// SetUp adds six services, including mailbox and Mailbox, which differ only in case, so a search
// must return both.
class Search : public CommandTest {
protected:
    void SetUp() override {
        open_session();
        for (const char* service : {"Webmail", "mailbox", "Mailbox", "Café Central", "Banco", "ΟΔΟΣ"}) {
            add(service);
        }
    }
    std::vector<std::string> services(const std::string& query) {
        std::vector<std::string> out;
        // value() throws if the search is refused, so a refusal shows up as an error rather than
        // as an empty list.
        const auto found = cmd_search_credentials(query, state_).value();
        for (const auto& record : found) {
            out.push_back(record.service);
        }
        return out;
    }
};

TEST_F(Search, CaseDoesNotMatter) {
    // Results follow the stored list's order. Both the query and the service are lowered before a
    // substring match.
    EXPECT_EQ(services("MAIL"), (std::vector<std::string>{"Webmail", "mailbox", "Mailbox"}));
    EXPECT_EQ(services("box"), (std::vector<std::string>{"mailbox", "Mailbox"}));
    EXPECT_EQ(services("CAFÉ"), (std::vector<std::string>{"Café Central"}));
    EXPECT_EQ(services("central"), (std::vector<std::string>{"Café Central"}));
    EXPECT_EQ(services("οδος"), (std::vector<std::string>{"ΟΔΟΣ"}));
    EXPECT_EQ(services("ΟΔΟΣ"), (std::vector<std::string>{"ΟΔΟΣ"}));
    // Accents are not folded, so cafe does not match Café, and mails is not a substring of any
    // service.
    EXPECT_TRUE(services("cafe").empty());
    EXPECT_TRUE(services("mails").empty());
}

TEST_F(Search, TheEmptyQueryReturnsTheWholeListInItsOrder) {
    // An empty query is a substring of every service, so the whole list comes back unchanged and
    // in order.
    EXPECT_EQ(cmd_search_credentials("", state_), testing::get_credentials_copy(state_));
}

TEST_F(Search, OnlyTheServiceIsSearched) {
    // Every stored credential has the user name "ana" and the password "clave".
    EXPECT_TRUE(services("ana").empty());
    EXPECT_TRUE(services("clave").empty());
    // This credential puts mail in its URL, notes and collection but not in its service, so the
    // MAIL search must still give only the three earlier matches.
    auto req = testing::request("Tienda");
    req.url = "https://mail.example";
    req.notes = "mail";
    req.collection = "mail";
    ASSERT_TRUE(cmd_add_credential(req, state_).has_value());
    EXPECT_EQ(services("MAIL"), (std::vector<std::string>{"Webmail", "mailbox", "Mailbox"}));
}

TEST_F(Search, ResultsAreCopiesAndTheListIsUnchanged) {
    const auto before = testing::get_credentials_copy(state_).value();
    const auto found = cmd_search_credentials("banco", state_).value();
    ASSERT_EQ(found.size(), 1u);
    // Deleting the stored credential leaves the copy returned by search intact, while the list
    // shrinks by one.
    ASSERT_TRUE(cmd_delete_credential(found[0].id, state_).has_value());
    EXPECT_EQ(found[0].service, "Banco");
    EXPECT_EQ(testing::get_credentials_copy(state_).value().size(), before.size() - 1);
}

TEST_F(CommandTest, SearchRefusesWhileTheSessionIsNotOpen) {
    EXPECT_EQ(cmd_search_credentials("", state_), std::unexpected(std::string(session_closed_text)));
    // Holding the key alone is not enough, and search is still refused with the same text.
    hold_key();
    EXPECT_EQ(cmd_search_credentials("a", state_), std::unexpected(std::string(session_closed_text)));
}

} // namespace
} // namespace brindlex::commands
