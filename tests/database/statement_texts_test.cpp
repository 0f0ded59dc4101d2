#include "database/sqlite_handle.hpp"
#include "database/statement_texts.hpp"
#include "database_fixture.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace brindlex::database {
namespace {

struct TextCase {
    const char* name;
    std::string_view text;
    std::size_t bytes;
    std::size_t parameters;
    bool two_pieces;
};

const TextCase statement_cases[] = {
    {"save_master_config", sql::save_master_config, 187, 8, true},
    {"load_master_config", sql::load_master_config, 147, 0, true},
    {"insert_credential", sql::insert_credential, 205, 9, true},
    {"update_credential", sql::update_credential, 200, 9, true},
    {"toggle_favorite", sql::toggle_favorite, 77, 2, false},
    {"read_favorite", sql::read_favorite, 46, 1, false},
    {"set_credential_collection", sql::set_credential_collection, 69, 3, false},
    {"delete_credential", sql::delete_credential, 37, 1, false},
    {"insert_collection", sql::insert_collection, 69, 3, false},
    {"list_collections", sql::list_collections, 69, 0, false},
    {"list_credentials", sql::list_credentials, 184, 0, true},
    {"clear_collection_from_credentials", sql::clear_collection_from_credentials, 104, 1, false},
    {"delete_collection", sql::delete_collection, 37, 1, false},
    {"rename_collection", sql::rename_collection, 46, 2, false},
};

TEST(StatementTexts, ByteLengthsAndJoins) {
    for (const auto& c : statement_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text.size(), c.bytes);
        // The long texts join their two pieces with exactly one line feed and nine spaces.
        const auto joint = c.text.find('\n');
        if (c.two_pieces) {
            ASSERT_NE(joint, std::string_view::npos);
            EXPECT_EQ(c.text.substr(joint - 1, 11), " \n         ");
            EXPECT_NE(c.text[joint + 10], ' ');
            EXPECT_EQ(c.text.find('\n', joint + 1), std::string_view::npos);
        } else {
            EXPECT_EQ(joint, std::string_view::npos);
        }
    }
}

TEST(StatementTexts, EveryStatementPreparesOnANewVaultWithItsParameters) {
    const testing::TempDir dir;
    Database db = testing::open_vault(dir);
    for (const auto& c : statement_cases) {
        SCOPED_TRACE(c.name);
        auto statement = prepare(db.handle(), c.text);
        ASSERT_TRUE(statement) << engine_error_text(statement.error());
        EXPECT_EQ(statement->parameter_count(), c.parameters);
    }
    auto repoint = prepare(db.handle(), sql::repoint_credentials_collection);
    ASSERT_TRUE(repoint);
    EXPECT_EQ(repoint->parameter_count(), 2u);
}

} // namespace
} // namespace brindlex::database
