// Reading every credential at sign-in: rows come in service order through the service index, which
// visits the table's pages in an order unrelated to where the rows are stored. With the engine's
// default cache, smaller than the vault, nearly every row read a page from the file again. The full
// read sizes the connection for the vault and puts its settings back afterwards; the row-by-row read
// hands over the same rows as the list.

#include "database/operations.hpp"
#include "database/row_readers.hpp"
#include "database_fixture.hpp"
#include "support/file_reads.hpp"

#include <cstdint>
#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brindlex::database {
namespace {

using testing::exec_sql;
using testing::query_value;

// Enough rows of about 350 bytes that the vault is four times the engine's default cache of 2 MB.
constexpr int large_vault_rows = 24'000;

// The rows, added in an order of their own (a fixed shuffle), as a user adds them.
std::vector<CredentialEncrypted> shuffled_rows(int count) {
    std::vector<CredentialEncrypted> rows;
    std::uint64_t state = 12345;
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        order[static_cast<std::size_t>(i)] = i;
    }
    for (std::size_t i = order.size(); i > 1; --i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        std::swap(order[i - 1], order[(state >> 33) % i]);
    }
    for (const int i : order) {
        CredentialEncrypted row = testing::credential(fmt::format("servicio {:06}", i));
        row.username_encrypted = std::string(120, static_cast<char>('A' + i % 26));
        row.password_encrypted = std::string(150, static_cast<char>('a' + i % 26));
        if (i % 3 == 0) {
            row.notes_encrypted = std::string(90, 'N');
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void fill(Database& db, const std::vector<CredentialEncrypted>& rows) {
    exec_sql(db, "BEGIN");
    for (const CredentialEncrypted& row : rows) {
        ASSERT_TRUE(insert_credential(db, row).has_value());
    }
    exec_sql(db, "COMMIT");
}

std::int64_t pages_of(Database& db) {
    return std::stoll(query_value(db, "PRAGMA page_count"));
}

class WholeVaultReadTest : public ::testing::Test {
protected:
    testing::TempDir dir;
};

TEST_F(WholeVaultReadTest, EachPageOfALargeVaultIsReadAboutOnce) {
    const auto rows = shuffled_rows(large_vault_rows);
    const struct {
        const char* name;
        bool in_the_log; // the pages still in the write-ahead log, not yet in the file
    } placements[] = {{"pages in the file", false}, {"pages in the write-ahead log", true}};
    const struct {
        const char* name;
        std::function<std::size_t(Database&)> read;
    } reads[] = {
        {"list_credentials",
         [](Database& db) {
             return list_credentials(db).value().size();
         }},
        {"read_credentials",
         [](Database& db) {
             std::size_t visited = 0;
             EXPECT_TRUE(read_credentials(
                 db, [](std::size_t) {}, [&](const CredentialEncrypted&) { ++visited; }));
             return visited;
         }},
    };
    for (const auto& placement : placements) {
        const testing::TempDir folder;
        const auto file = folder.file("vault.db");
        {
            Database writer = testing::open_vault(folder);
            fill(writer, rows);
        }
        // Reopened, so that the reads start from an empty cache, as at sign-in.
        Database db = testing::open_vault(folder);
        if (placement.in_the_log) {
            exec_sql(db, "PRAGMA wal_autocheckpoint=0");
            exec_sql(db, "UPDATE credentials SET favorite = 1");
        }
        const std::int64_t pages = pages_of(db);
        ASSERT_GT(pages * 4096, 4 * 2'048'000) << "the vault must be well beyond the default cache";
        for (const auto& read : reads) {
            SCOPED_TRACE(std::string(placement.name) + ", " + read.name);
            const testing::EngineFileReads counted(file);
            EXPECT_EQ(read.read(db), rows.size());
            EXPECT_LE(counted.of_file() + counted.of_other_files(), 2 * pages) << pages << " pages";
        }
    }
}

TEST_F(WholeVaultReadTest, TheConnectionKeepsItsOwnSizesAfterTheRead) {
    const struct {
        const char* name;
        const char* settings;
    } cases[] = {
        {"the engine's defaults", ""},
        {"a cache larger than the vault", "PRAGMA cache_size=-64000"},
        {"a cache given in pages", "PRAGMA cache_size=50"},
        {"a map larger than the vault", "PRAGMA mmap_size=268435456"},
    };
    Database db = testing::open_vault(dir);
    fill(db, shuffled_rows(2'000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.settings != '\0') {
            exec_sql(db, c.settings);
        }
        const std::string cache = query_value(db, "PRAGMA cache_size");
        const std::string map = query_value(db, "PRAGMA mmap_size");
        ASSERT_TRUE(list_credentials(db).has_value());
        ASSERT_TRUE(read_credentials(
                        db, [](std::size_t) {}, [](const CredentialEncrypted&) {})
                        .has_value());
        EXPECT_EQ(query_value(db, "PRAGMA cache_size"), cache);
        EXPECT_EQ(query_value(db, "PRAGMA mmap_size"), map);
    }
}

TEST_F(WholeVaultReadTest, TheListIsSizedOnceForItsRows) {
    Database db = testing::open_vault(dir);
    fill(db, shuffled_rows(1'000));
    const auto listed = list_credentials(db);
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->size(), 1'000u);
    // A list that grew on its own would have room beyond its last row.
    EXPECT_EQ(listed->capacity(), listed->size());
}

TEST_F(WholeVaultReadTest, RowByRowGivesTheListsRowsInItsOrderAfterTheCount) {
    Database db = testing::open_vault(dir);
    fill(db, shuffled_rows(300));
    const auto listed = list_credentials(db).value();
    std::vector<std::size_t> expected;
    std::vector<CredentialEncrypted> visited;
    ASSERT_TRUE(read_credentials(
        db, [&](std::size_t rows) { expected.push_back(rows); },
        [&](const CredentialEncrypted& row) {
            EXPECT_EQ(expected.size(), 1u) << "the count comes before the first row, once";
            visited.push_back(row);
        }));
    EXPECT_EQ(expected, std::vector<std::size_t>{300});
    EXPECT_EQ(visited, listed);
    EXPECT_EQ(count_credentials(db), 300);
}

TEST_F(WholeVaultReadTest, RowByRowStopsAtABadRowWithTheListsError) {
    Database db = testing::open_vault(dir);
    fill(db, shuffled_rows(10));
    // Sorted between the fourth and the fifth row; a text in the flag column cannot be read.
    exec_sql(db, "INSERT INTO credentials (service, username_encrypted, password_encrypted, favorite, "
                 "created_at, updated_at) VALUES ('servicio 000003x', 'u', 'p', 'sí', 1, 1)");
    const auto listed = list_credentials(db);
    ASSERT_FALSE(listed.has_value());
    std::vector<std::string> visited;
    const auto read = read_credentials(
        db, [](std::size_t) {}, [&](const CredentialEncrypted& row) { visited.push_back(row.service); });
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), listed.error());
    EXPECT_EQ(visited, (std::vector<std::string>{"servicio 000000", "servicio 000001", "servicio 000002",
                                                 "servicio 000003"}));
}

TEST_F(WholeVaultReadTest, AnEmptyVaultCountsNoRowsAndVisitsNone) {
    Database db = testing::open_vault(dir);
    std::vector<std::size_t> expected;
    int visited = 0;
    ASSERT_TRUE(read_credentials(
        db, [&](std::size_t rows) { expected.push_back(rows); },
        [&](const CredentialEncrypted&) { ++visited; }));
    EXPECT_EQ(expected, std::vector<std::size_t>{0});
    EXPECT_EQ(visited, 0);
    EXPECT_EQ(count_credentials(db), 0);
}

} // namespace
} // namespace brindlex::database
