#include "database/operations.hpp"
#include "database_fixture.hpp"
#include "support/fixed_clock.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace brindlex::database {
namespace {

using testing::credential;
using testing::exec_sql;
using testing::query_rows;
using testing::query_value;

constexpr std::int64_t t0 = 1'700'000'000;

class Operations : public ::testing::Test {
protected:
    testing::TempDir dir;
    testing::FixedClock clock{t0};
    Database db = testing::open_vault(dir);

    std::int64_t add(const std::string& service, std::optional<std::string> collection = std::nullopt) {
        auto c = credential(service);
        c.collection = std::move(collection);
        auto id = insert_credential(db, c);
        EXPECT_TRUE(id) << db_error_text(id.error());
        return id.value_or(-1);
    }

    std::int64_t add_collection(const std::string& name, const std::string& color = "blue") {
        auto id = insert_collection(db, name, color);
        EXPECT_TRUE(id) << db_error_text(id.error());
        return id.value_or(-1);
    }

    std::vector<std::string> dump() {
        auto rows = query_rows(db, "SELECT * FROM credentials ORDER BY id");
        auto collections = query_rows(db, "SELECT * FROM collections ORDER BY id");
        rows.insert(rows.end(), collections.begin(), collections.end());
        return rows;
    }
};

void expect_engine_failure(const DbError& error, int code, const std::string& message) {
    const EngineError* engine = error.engine_error();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(*engine, (EngineError{EngineFailure{code, message}}));
    EXPECT_EQ(db_error_text(error), "Error de base de datos: " + message);
}

MasterConfig sample_config(std::int64_t time) {
    return MasterConfig{1,           "SALTSALT",      "",   "$argon2id$v=19$m=65536,t=3,p=4$abc$def",
                        "SEALEDOTP", "[\"a\",\"b\"]", time, time};
}

TEST_F(Operations, MasterConfigRoundTripAndReplace) {
    ASSERT_TRUE(save_master_config(db, sample_config(100)));
    auto loaded = load_master_config(db);
    ASSERT_TRUE(loaded) << db_error_text(loaded.error());
    EXPECT_EQ(*loaded, sample_config(100));

    MasterConfig replacement = sample_config(200);
    replacement.salt = "OTHERSALT";
    replacement.otp_backup_codes = "SEALEDCODES";
    ASSERT_TRUE(save_master_config(db, replacement));
    EXPECT_EQ(query_value(db, "SELECT count(*) FROM master_config"), "1");
    EXPECT_EQ(load_master_config(db), replacement);
    // The caller's times are written, not the clock's.
    EXPECT_EQ(query_value(db, "SELECT created_at || ',' || updated_at FROM master_config"), "200,200");
}

TEST_F(Operations, LoadMasterConfigOnAnEmptyVaultIsTheNoRowError) {
    auto loaded = load_master_config(db);
    ASSERT_FALSE(loaded);
    EXPECT_FALSE(loaded.error().is_not_found());
    ASSERT_NE(loaded.error().engine_error(), nullptr);
    EXPECT_TRUE(loaded.error().engine_error()->is<NoRow>());
    EXPECT_EQ(db_error_text(loaded.error()), "Error de base de datos: Query returned no rows");
}

TEST_F(Operations, SaveMasterConfigRefusesAnotherId) {
    MasterConfig config = sample_config(1);
    config.id = 2;
    auto saved = save_master_config(db, config);
    ASSERT_FALSE(saved);
    expect_engine_failure(saved.error(), SQLITE_CONSTRAINT_CHECK, "CHECK constraint failed: id = 1");
}

TEST_F(Operations, ANewVaultRowIsWrittenOnlyWhenNoVaultIsThere) {
    auto first = save_new_master_config(db, sample_config(100));
    ASSERT_TRUE(first) << db_error_text(first.error());
    EXPECT_EQ(*first, NewVaultRow::written);
    EXPECT_EQ(load_master_config(db), sample_config(100));

    // Another program on the same file: the row it finds is kept, not replaced.
    Database other = testing::open_vault(dir);
    EXPECT_EQ(master_config_exists(other), true);
    EXPECT_EQ(save_new_master_config(other, sample_config(200)), NewVaultRow::already_there);
    EXPECT_EQ(load_master_config(db), sample_config(100));

    // A row that is there but cannot be read is still a vault: the read's failure, nothing written.
    exec_sql(db, "UPDATE master_config SET created_at = 'hoy'");
    const DbError unreadable = save_new_master_config(db, sample_config(300)).error();
    EXPECT_EQ(master_config_exists(db), std::unexpected(unreadable));
    EXPECT_EQ(db_error_text(unreadable),
              "Error de base de datos: Invalid column type Text at index: 6, name: created_at");
    EXPECT_EQ(query_value(db, "SELECT salt || ',' || created_at FROM master_config"), "SALTSALT,hoy");

    // A write that fails leaves no row and no transaction open.
    exec_sql(db, "DELETE FROM master_config");
    EXPECT_EQ(master_config_exists(db), false);
    exec_sql(
        db,
        "CREATE TRIGGER refuse BEFORE INSERT ON master_config BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    auto refused = save_new_master_config(db, sample_config(400));
    ASSERT_FALSE(refused);
    EXPECT_EQ(db_error_text(refused.error()), "Error de base de datos: disco lleno");
    EXPECT_EQ(query_value(db, "SELECT count(*) FROM master_config"), "0");
    for (Database* connection : {&db, &other}) {
        EXPECT_NE(sqlite3_get_autocommit(connection->handle()), 0);
        EXPECT_EQ(sqlite3_next_stmt(connection->handle(), nullptr), nullptr);
    }
}

TEST_F(Operations, AnotherProgramsVaultBeingWrittenIsWaitedForAndKept) {
    // Another program has begun writing its new vault and not yet committed. The check must not look
    // before that write ends: a check that found no row, then a write, would replace that vault.
    Database other = testing::open_vault(dir);
    exec_sql(other, "BEGIN IMMEDIATE");
    ASSERT_TRUE(save_master_config(other, sample_config(200)));
    // The other program commits when this connection first has to wait for it.
    struct Waiting {
        sqlite3* other;
        int waits = 0;
    } waiting{other.handle()};
    sqlite3_busy_handler(
        db.handle(),
        [](void* data, int) {
            auto* state = static_cast<Waiting*>(data);
            if (state->waits++ == 0) {
                sqlite3_exec(state->other, "COMMIT", nullptr, nullptr, nullptr);
            }
            return state->waits < 100 ? 1 : 0;
        },
        &waiting);
    EXPECT_EQ(save_new_master_config(db, sample_config(100)), NewVaultRow::already_there);
    EXPECT_GT(waiting.waits, 0);
    EXPECT_EQ(load_master_config(db), sample_config(200));
}

TEST_F(Operations, InsertCredentialStoresEveryFieldAndStampsNow) {
    CredentialEncrypted c = credential("Banco");
    c.id = 999;       // ignored: the engine gives the id
    c.created_at = 5; // ignored: the operation stamps now
    c.updated_at = 6;
    c.url_encrypted = "URL";
    c.notes_encrypted = "";
    c.favorite = true;
    c.collection = "Finanzas";
    auto id = insert_credential(db, c);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, 1);
    EXPECT_EQ(
        query_rows(db, "SELECT id, service, username_encrypted, password_encrypted, quote(url_encrypted), "
                       "quote(notes_encrypted), favorite, collection, created_at, updated_at, "
                       "typeof(favorite), typeof(created_at) FROM credentials"),
        (std::vector<std::string>{"1|Banco|USERBanco|PASSBanco|'URL'|''|1|Finanzas|1700000000|1700000000|"
                                  "integer|integer"}));

    auto listed = list_credentials(db);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    CredentialEncrypted expected = c;
    expected.id = 1;
    expected.created_at = t0;
    expected.updated_at = t0;
    EXPECT_EQ(listed->front(), expected);
}

TEST_F(Operations, InsertCredentialWithAbsentOptionalsStoresNull) {
    add("Banco");
    EXPECT_EQ(query_value(db, "SELECT quote(url_encrypted) || quote(notes_encrypted) || quote(collection) || "
                              "favorite FROM credentials"),
              "NULLNULLNULL0");
}

TEST_F(Operations, DuplicateServiceFailsAndAddsNoRow) {
    add("Banco");
    const auto before = dump();
    auto again = insert_credential(db, credential("Banco"));
    ASSERT_FALSE(again);
    expect_engine_failure(again.error(), SQLITE_CONSTRAINT_UNIQUE,
                          "UNIQUE constraint failed: credentials.service");
    EXPECT_EQ(dump(), before);
    // Uniqueness is byte-exact: a different case is another service.
    add("banco");
}

TEST_F(Operations, DuplicateCollectionNameFailsAndAnyColourIsAccepted) {
    add_collection("Banco", "red");
    auto again = insert_collection(db, "Banco", "blue");
    ASSERT_FALSE(again);
    expect_engine_failure(again.error(), SQLITE_CONSTRAINT_UNIQUE,
                          "UNIQUE constraint failed: collections.name");
    for (const char* color : {"", "#ff0000", "no es un color"}) {
        add_collection(std::string("C") + color, color);
    }
    EXPECT_EQ(query_rows(db, "SELECT quote(color) FROM collections ORDER BY id"),
              (std::vector<std::string>{"'red'", "''", "'#ff0000'", "'no es un color'"}));
    EXPECT_EQ(query_value(db, "SELECT created_at FROM collections WHERE name = 'Banco'"), std::to_string(t0));
}

TEST_F(Operations, IdsIncreaseAndAreNeverGivenOutAgain) {
    EXPECT_EQ(add("A"), 1);
    EXPECT_EQ(add("B"), 2);
    ASSERT_TRUE(delete_credential(db, 2));
    EXPECT_EQ(add("C"), 3);
    EXPECT_EQ(add_collection("X"), 1);
    EXPECT_EQ(add_collection("Y"), 2);
    ASSERT_TRUE(delete_collection(db, 2));
    EXPECT_EQ(add_collection("Z"), 3);
}

TEST_F(Operations, UpdateKeepsCreatedAtAndStampsUpdatedAt) {
    const std::int64_t id = add("Banco");
    clock.set(t0 + 60);
    CredentialEncrypted changed = credential("Banco nuevo");
    changed.id = 42;        // the id argument decides the row
    changed.created_at = 1; // never written
    changed.url_encrypted = "URL2";
    changed.favorite = true;
    changed.collection = "";
    ASSERT_TRUE(update_credential(db, id, changed));
    EXPECT_EQ(query_rows(db,
                         "SELECT id, service, quote(url_encrypted), favorite, quote(collection), created_at, "
                         "updated_at FROM credentials"),
              (std::vector<std::string>{"1|Banco nuevo|'URL2'|1|''|1700000000|1700000060"}));

    // Writing the same values again still counts as a changed row.
    ASSERT_TRUE(update_credential(db, id, changed));
}

TEST_F(Operations, UpdateToATakenServiceFailsAndChangesNothing) {
    add("A");
    const std::int64_t b = add("B");
    const auto before = dump();
    auto updated = update_credential(db, b, credential("A"));
    ASSERT_FALSE(updated);
    expect_engine_failure(updated.error(), SQLITE_CONSTRAINT_UNIQUE,
                          "UNIQUE constraint failed: credentials.service");
    EXPECT_EQ(dump(), before);
}

TEST_F(Operations, NotFoundOnlyForByIdChangesThatHitNoRow) {
    add("Banco", "Finanzas");
    add_collection("Finanzas");
    const std::int64_t missing = 77;
    struct Case {
        const char* name;
        std::function<std::expected<void, DbError>()> run;
    };
    const Case cases[] = {
        {"update_credential",
         [&] {
             return update_credential(db, missing, credential("X"));
         }},
        {"toggle_favorite",
         [&]() -> std::expected<void, DbError> {
             auto flag = toggle_favorite(db, missing);
             if (!flag) {
                 return std::unexpected(flag.error());
             }
             return {};
         }},
        {"set_credential_collection",
         [&] {
             return set_credential_collection(db, missing, "Otra");
         }},
        {"delete_credential",
         [&] {
             return delete_credential(db, missing);
         }},
        {"delete_collection",
         [&] {
             return delete_collection(db, missing);
         }},
        {"rename_collection",
         [&] {
             return rename_collection(db, missing, "Nueva", "Finanzas");
         }},
        {"rename_collection without old name",
         [&] {
             return rename_collection(db, missing, "Nueva", std::nullopt);
         }},
    };
    const auto before = dump();
    clock.set(t0 + 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = c.run();
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().is_not_found());
        EXPECT_EQ(db_error_text(result.error()), "No encontrado");
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(Operations, ToggleFavoriteFlipsAndReadsBack) {
    const std::int64_t id = add("Banco");
    const std::pair<bool, const char*> steps[] = {{true, "1"}, {false, "0"}, {true, "1"}};
    std::int64_t now = t0;
    for (const auto& [expected, stored] : steps) {
        clock.set(++now);
        auto flag = toggle_favorite(db, id);
        ASSERT_TRUE(flag) << db_error_text(flag.error());
        EXPECT_EQ(*flag, expected);
        EXPECT_EQ(query_value(db, "SELECT favorite FROM credentials"), stored);
        EXPECT_EQ(query_value(db, "SELECT updated_at FROM credentials"), std::to_string(now));
    }
    // NOT turns any non-zero value into 0.
    exec_sql(db, "UPDATE credentials SET favorite = 2");
    EXPECT_EQ(toggle_favorite(db, id), false);
}

TEST_F(Operations, ToggleFavoriteKeepsTheFlipWhenReadingBackFails) {
    const std::int64_t id = add("Banco");
    // Another program's trigger leaves a value the flag reader refuses.
    exec_sql(db, "CREATE TRIGGER spoil AFTER UPDATE OF favorite ON credentials BEGIN "
                 "UPDATE credentials SET favorite = 'si' WHERE id = NEW.id; END");
    auto flag = toggle_favorite(db, id);
    ASSERT_FALSE(flag);
    EXPECT_EQ(db_error_text(flag.error()),
              "Error de base de datos: Invalid column type Text at index: 0, name: favorite");
    EXPECT_EQ(query_value(db, "SELECT favorite FROM credentials"), "si");
}

TEST_F(Operations, SetCredentialCollectionStoresNullOrTheText) {
    const std::int64_t id = add("Banco", "Antes");
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {std::nullopt, "NULL"}, {"", "''"}, {"Trabajo", "'Trabajo'"}};
    std::int64_t now = t0;
    for (const auto& [collection, stored] : cases) {
        SCOPED_TRACE(stored);
        clock.set(++now);
        ASSERT_TRUE(set_credential_collection(db, id, collection));
        EXPECT_EQ(query_value(db, "SELECT quote(collection) || ',' || updated_at FROM credentials"),
                  std::string(stored) + "," + std::to_string(now));
    }
}

TEST_F(Operations, DeleteCredentialRemovesOnlyThatRow) {
    const std::int64_t a = add("A");
    add("B");
    ASSERT_TRUE(delete_credential(db, a));
    EXPECT_EQ(query_rows(db, "SELECT service FROM credentials"), (std::vector<std::string>{"B"}));
    auto again = delete_credential(db, a);
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().is_not_found());
}

TEST_F(Operations, ListsComeInByteOrder) {
    for (const char* name : {"banco", "Zeta", "Banco", "Ba", "Árbol"}) {
        add_collection(name);
        add(name);
    }
    auto collections = list_collections(db);
    ASSERT_TRUE(collections);
    std::vector<std::string> names;
    for (const auto& c : *collections) {
        names.push_back(c.name);
    }
    const std::vector<std::string> byte_order{"Ba", "Banco", "Zeta", "banco", "Árbol"};
    EXPECT_EQ(names, byte_order);

    auto credentials = list_credentials(db);
    ASSERT_TRUE(credentials);
    std::vector<std::string> services;
    for (const auto& c : *credentials) {
        services.push_back(c.service);
    }
    EXPECT_EQ(services, byte_order);
}

TEST_F(Operations, ListsOfEmptyTablesAreEmpty) {
    auto credentials = list_credentials(db);
    ASSERT_TRUE(credentials);
    EXPECT_TRUE(credentials->empty());
    auto collections = list_collections(db);
    ASSERT_TRUE(collections);
    EXPECT_TRUE(collections->empty());
}

TEST_F(Operations, ListCollectionsReadsEveryField) {
    clock.set(t0 + 9);
    const std::int64_t id = add_collection("Trabajo", "green");
    auto collections = list_collections(db);
    ASSERT_TRUE(collections);
    EXPECT_EQ(*collections, (std::vector<Collection>{Collection{id, "Trabajo", "green", t0 + 9}}));
}

TEST_F(Operations, DeleteCollectionClearsExactlyItsCredentials) {
    const std::int64_t finanzas = add_collection("Finanzas");
    add_collection("Otra");
    add("A", "Finanzas");
    add("B", "finanzas");
    add("C", "Otra");
    add("D");
    clock.set(t0 + 100);
    ASSERT_TRUE(delete_collection(db, finanzas));
    EXPECT_EQ(query_rows(db, "SELECT service, quote(collection), updated_at FROM credentials ORDER BY id"),
              (std::vector<std::string>{"A|NULL|1700000000", "B|'finanzas'|1700000000", "C|'Otra'|1700000000",
                                        "D|NULL|1700000000"}));
    EXPECT_EQ(query_rows(db, "SELECT name FROM collections"), (std::vector<std::string>{"Otra"}));
}

TEST_F(Operations, RenameCollectionRepointsItsCredentials) {
    const std::int64_t id = add_collection("Finanzas", "red");
    add("A", "Finanzas");
    add("B", "finanzas");
    add("C");
    clock.set(t0 + 100);
    ASSERT_TRUE(rename_collection(db, id, "Dinero", "Finanzas"));
    EXPECT_EQ(query_rows(db, "SELECT id, name, color FROM collections"),
              (std::vector<std::string>{"1|Dinero|red"}));
    EXPECT_EQ(
        query_rows(db, "SELECT service, quote(collection), updated_at FROM credentials ORDER BY id"),
        (std::vector<std::string>{"A|'Dinero'|1700000000", "B|'finanzas'|1700000000", "C|NULL|1700000000"}));
}

TEST_F(Operations, RenameCollectionWithoutOldNameLeavesCredentials) {
    const std::int64_t id = add_collection("Finanzas");
    add("A", "Finanzas");
    ASSERT_TRUE(rename_collection(db, id, "Dinero", std::nullopt));
    EXPECT_EQ(query_value(db, "SELECT name FROM collections"), "Dinero");
    EXPECT_EQ(query_value(db, "SELECT collection FROM credentials"), "Finanzas");
}

TEST_F(Operations, RenameCollectionToItsOwnName) {
    const std::int64_t id = add_collection("Finanzas");
    add("A", "Finanzas");
    ASSERT_TRUE(rename_collection(db, id, "Finanzas", "Finanzas"));
    EXPECT_EQ(query_value(db, "SELECT name FROM collections"), "Finanzas");
    EXPECT_EQ(query_value(db, "SELECT collection FROM credentials"), "Finanzas");
}

TEST_F(Operations, RenameCollectionToATakenNameChangesNeitherTable) {
    const std::int64_t id = add_collection("Finanzas");
    add_collection("Trabajo");
    add("A", "Finanzas");
    add("B", "Trabajo");
    const auto before = dump();
    auto renamed = rename_collection(db, id, "Trabajo", "Finanzas");
    ASSERT_FALSE(renamed);
    expect_engine_failure(renamed.error(), SQLITE_CONSTRAINT_UNIQUE,
                          "UNIQUE constraint failed: collections.name");
    EXPECT_EQ(dump(), before);
}

TEST_F(Operations, ClockBefore1970IsStoredAsANegativeTime) {
    clock.set(-86'400);
    const std::int64_t id = add("Banco");
    add_collection("Finanzas");
    EXPECT_EQ(query_value(db, "SELECT created_at || ',' || updated_at FROM credentials"), "-86400,-86400");
    EXPECT_EQ(query_value(db, "SELECT created_at FROM collections"), "-86400");
    auto listed = list_credentials(db);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->front().created_at, -86'400);
    clock.set(-1);
    ASSERT_TRUE(toggle_favorite(db, id));
    EXPECT_EQ(query_value(db, "SELECT updated_at FROM credentials"), "-1");
}

TEST_F(Operations, ValuesTheDeclaredColumnsStillLetThrough) {
    // Column affinity turns numeric texts into integers, but these keep their storage class.
    struct Case {
        const char* name;
        const char* assignment;
        const char* text;
    };
    const Case cases[] = {
        {"favorite as a word", "favorite = 'yes'", "Invalid column type Text at index: 6, name: favorite"},
        {"favorite as a Real", "favorite = 0.5", "Invalid column type Real at index: 6, name: favorite"},
        {"created_at as a Real", "created_at = 1.5",
         "Invalid column type Real at index: 8, name: created_at"},
        {"password as a blob", "password_encrypted = X'00'",
         "Invalid column type Blob at index: 3, name: password_encrypted"},
        {"service not UTF-8", "service = CAST(X'C3' AS TEXT)",
         "Conversion error from type Text at index: 1, incomplete UTF-8 sequence at byte 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec_sql(db, "DELETE FROM credentials");
        add("A");
        add("B");
        add("C");
        exec_sql(db, std::string("UPDATE credentials SET ") + c.assignment + " WHERE service = 'B'");
        auto listed = list_credentials(db);
        ASSERT_FALSE(listed);
        EXPECT_EQ(db_error_text(listed.error()), std::string("Error de base de datos: ") + c.text);
    }
    // Any non-zero integer reads as a favourite.
    exec_sql(db, "DELETE FROM credentials");
    add("A");
    exec_sql(db, "UPDATE credentials SET favorite = 2");
    auto listed = list_credentials(db);
    ASSERT_TRUE(listed) << db_error_text(listed.error());
    EXPECT_TRUE(listed->front().favorite);
}

TEST_F(Operations, EachStatementCommitsOnItsOwn) {
    add("Banco");
    // A second connection sees the row at once: nothing was left in an open transaction.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.file("vault.db").c_str(), &other, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    EXPECT_EQ(query_rows(other, "SELECT service FROM credentials"), (std::vector<std::string>{"Banco"}));
    sqlite3_close(other);
    EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0);
    // No statement stays prepared on the connection between operations.
    EXPECT_EQ(sqlite3_next_stmt(db.handle(), nullptr), nullptr);
}

} // namespace
} // namespace brindlex::database
