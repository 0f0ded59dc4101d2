// The collection commands. Renaming and deleting re-point the credentials that carry the name, in
// the database first and in the session's list only once that has succeeded.

#include "commands/collections.hpp"
#include "commands/command_fixture.hpp"
#include "commands/errors.hpp"

#include <gtest/gtest.h>
#include <string>

namespace brindlex::commands {
namespace {

using testing::snapshot_session;
using testing::test_now;

// Full failure text a command returns when the given id matches no stored row; the tests compare
// it whole inside std::unexpected.
const std::string not_found = "Error de base de datos: No encontrado";
// Text returned when a name already belongs to another collection row: the engine's
// unique-constraint message on collections.name behind the same prefix, for both create and
// rename.
const std::string name_taken = "Error de base de datos: UNIQUE constraint failed: collections.name";

// Each test starts signed in. The helpers read names from the collection rows and collection
// fields from the session's list, so a test can check both sides of a change.
class CollectionCommands : public testing::CommandTest {
protected:
    // Every test runs against a signed-in session whose list was loaded by that sign-in.
    void SetUp() override { open_session(); }

    // Throws with the command's own text on failure, so a set-up step that cannot create its
    // collection stops the test instead of handing back a missing id; the colour defaults to
    // "blue".
    std::int64_t create(const std::string& name, const std::string& color = "blue") {
        auto id = cmd_create_collection(name, color, state_);
        if (!id) {
            throw std::runtime_error(id.error());
        }
        return *id;
    }
    // Names of the stored collection rows, in the order list_collections returns them, read
    // straight from the database rather than through a command.
    std::vector<std::string> stored_names() {
        std::vector<std::string> out;
        for (const auto& collection : testing::stored_collections(state_)) {
            out.push_back(collection.name);
        }
        return out;
    }
    // The collection field of each session entry, in list order; nullopt marks an entry with no
    // collection.
    std::vector<std::optional<std::string>> listed_collections() {
        std::vector<std::optional<std::string>> out;
        for (const auto& record : snapshot_session(state_).credential_cache) {
            out.push_back(record.collection);
        }
        return out;
    }
};

// The counts group the session's credentials by their exact collection name and skip those that
// have none.
TEST_F(CollectionCommands, CountsAreByExactNameInByteOrder) {
    EXPECT_EQ(cmd_get_collections(state_), std::vector<CollectionCount>{});
    add("a", "Trabajo");
    add("b", "Casa");
    add("c", "Trabajo");
    add("d", "");
    add("e");
    EXPECT_EQ(cmd_get_collections(state_), (std::vector<CollectionCount>{{"Casa", 1}, {"Trabajo", 2}}));

    // The empty text counts for nothing here; the add stores it as none anyway, so assign it.
    ASSERT_TRUE(cmd_assign_collection(add("f").id, "", state_).has_value());
    // Names equal apart from case, or where one is a prefix of another, count separately: "casa"
    // and "Casas" each get their own entry beside "Casa".
    add("g", "casa");
    add("h", "Casas");
    add("i", "Ñu");
    add("j", "Zeta");
    // Order is by bytes: uppercase 'C' (0x43), 'T' and 'Z' sort before lowercase 'c' (0x63), and
    // "Ñu" comes last because its UTF-8 form starts with 0xC3. The credential assigned "" is not
    // counted.
    EXPECT_EQ(cmd_get_collections(state_),
              (std::vector<CollectionCount>{
                  {"Casa", 1}, {"Casas", 1}, {"Trabajo", 2}, {"Zeta", 1}, {"casa", 1}, {"Ñu", 1}}));
}

// A collection row with no credentials ("Vacía") is not counted, while a name that no row holds
// ("SinFila") is, because the counts come from the list alone.
TEST_F(CollectionCommands, CountsFollowTheListNotTheCollectionRows) {
    create("Vacía");
    add("a", "SinFila");
    EXPECT_EQ(cmd_get_collections(state_), (std::vector<CollectionCount>{{"SinFila", 1}}));
}

TEST_F(CollectionCommands, CreateStoresNameAndColourUnchangedWithIncreasingIds) {
    add("a", "Casa");
    const auto list_before = snapshot_session(state_).credential_cache;
    // The created_at of each new row is the fixed clock's time, here test_now + 3.
    clock_.advance(3);
    const auto first = create("Casa", "green");
    const auto second = create("", "");
    // Names and colours are stored as given: an empty name, leading and trailing spaces and an
    // unknown colour are neither trimmed nor checked.
    const auto third = create("  con espacios ", "color inventado");
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    const auto all = cmd_get_all_collections(state_).value();
    ASSERT_EQ(all.size(), 3u);
    // Listing sorts by name bytes, so "" comes first, then "  con espacios " (space is 0x20), then
    // "Casa", whatever their ids.
    EXPECT_EQ(all[0], (Collection{second, "", "", test_now + 3}));
    EXPECT_EQ(all[1], (Collection{third, "  con espacios ", "color inventado", test_now + 3}));
    EXPECT_EQ(all[2], (Collection{first, "Casa", "green", test_now + 3}));
    // Creating "Casa" while a credential already carries that name leaves the session's list as it
    // was.
    EXPECT_EQ(snapshot_session(state_).credential_cache, list_before);
}

TEST_F(CollectionCommands, ANameInUseIsRefusedAndStoredOnce) {
    create("Casa");
    EXPECT_EQ(cmd_create_collection("Casa", "red", state_), std::unexpected(name_taken));
    create("");
    // The empty name is unique too: one row may hold it, and a second create is refused.
    EXPECT_EQ(cmd_create_collection("", "red", state_), std::unexpected(name_taken));
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"", "Casa"}));
}

TEST_F(CollectionCommands, AllCollectionsComeInByteOrder) {
    create("alpha");
    create("Zeta");
    create("banco");
    create("Banco");
    const auto all = cmd_get_all_collections(state_).value();
    std::vector<std::string> names;
    for (const auto& c : all) {
        names.push_back(c.name);
    }
    // Worked byte order: 'B' (0x42) < 'Z' (0x5A) < 'a' (0x61) < 'b' (0x62), so "Banco" leads and
    // "banco" trails.
    EXPECT_EQ(names, (std::vector<std::string>{"Banco", "Zeta", "alpha", "banco"}));
}

TEST_F(CollectionCommands, AnUnreadableRowFailsTheListingRenameAndDelete) {
    const auto id = create("Casa");
    add("a", "Casa");
    // A row with a NULL colour, written past the commands, cannot be read back as a Collection.
    testing::exec_sql(state_, "INSERT INTO collections (name, color, created_at) VALUES ('Rota', NULL, 1)");
    const std::string failure = "Error de base de datos: Invalid column type Null at index: 2, name: color";
    const auto list_before = snapshot_session(state_).credential_cache;
    const auto rows_before = testing::stored_rows(state_);
    // Rename and delete return the same reading failure as the listing, and neither the list nor
    // any stored credential changes.
    EXPECT_EQ(cmd_get_all_collections(state_), std::unexpected(failure));
    EXPECT_EQ(cmd_rename_collection(id, "Hogar", state_), std::unexpected(failure));
    EXPECT_EQ(cmd_delete_collection(id, state_), std::unexpected(failure));
    EXPECT_EQ(snapshot_session(state_).credential_cache, list_before);
    EXPECT_EQ(testing::stored_rows(state_), rows_before);
    // The guard keeps the connection locked to the end of the test; collections_or_text takes the
    // connection itself and gives the same text.
    auto db = state_.db->lock();
    EXPECT_EQ(collections_or_text(*db), std::unexpected(failure));
}

// Only exact carriers lose the name: "casa" and "Trabajo" keep theirs.
TEST_F(CollectionCommands, DeleteClearsTheNameFromExactlyTheCarriersAtOnceAndForANewSignIn) {
    const auto id = create("Casa");
    create("Trabajo");
    add("a", "Casa");
    add("b", "Casa");
    add("c", "Casa");
    add("d", "casa");
    add("e", "Trabajo");
    // Success is a null pointer value rather than any payload.
    EXPECT_EQ(cmd_delete_collection(id, state_), nullptr);
    using V = std::vector<std::optional<std::string>>;
    EXPECT_EQ(listed_collections(), (V{std::nullopt, std::nullopt, std::nullopt, "casa", "Trabajo"}));
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"Trabajo"}));
    expect_list_matches_fresh_load();
    clock_.advance(30);
    // Signing in again reloads the list from the database, so the same result here shows that the
    // clearing was stored and not only applied to the session.
    open_session();
    EXPECT_EQ(listed_collections(), (V{std::nullopt, std::nullopt, std::nullopt, "casa", "Trabajo"}));
}

TEST_F(CollectionCommands, DeleteOfAnIdWithNoRowChangesNothing) {
    create("Casa");
    add("a", "Casa");
    const auto list_before = snapshot_session(state_).credential_cache;
    // An unknown id is refused with the not-found text, and the carrier of "Casa" keeps it.
    EXPECT_EQ(cmd_delete_collection(4242, state_), std::unexpected(not_found));
    EXPECT_EQ(snapshot_session(state_).credential_cache, list_before);
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"Casa"}));
    expect_list_matches_fresh_load();
}

TEST_F(CollectionCommands, RenameRePointsTheCarriersAtOnceAndForANewSignIn) {
    const auto id = create("Casa");
    add("a", "Casa");
    add("b", "Casa");
    // "CASA" differs from "Casa" only in case and is not re-pointed.
    add("c", "CASA");
    EXPECT_EQ(cmd_rename_collection(id, "Hogar", state_), nullptr);
    using V = std::vector<std::optional<std::string>>;
    EXPECT_EQ(listed_collections(), (V{"Hogar", "Hogar", "CASA"}));
    // at(0) is the one collection there is.
    EXPECT_EQ(cmd_get_all_collections(state_).value().at(0).name, "Hogar");
    expect_list_matches_fresh_load();
    clock_.advance(30);
    open_session();
    EXPECT_EQ(listed_collections(), (V{"Hogar", "Hogar", "CASA"}));
}

TEST_F(CollectionCommands, RenameToAnotherCollectionsNameChangesNothing) {
    const auto casa = create("Casa");
    create("Trabajo");
    add("a", "Casa");
    add("b", "Trabajo");
    const auto list_before = snapshot_session(state_).credential_cache;
    // The clash is reported with the engine's text; neither the row nor the credential carrying
    // "Casa" changes.
    EXPECT_EQ(cmd_rename_collection(casa, "Trabajo", state_), std::unexpected(name_taken));
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"Casa", "Trabajo"}));
    EXPECT_EQ(snapshot_session(state_).credential_cache, list_before);
    expect_list_matches_fresh_load();
}

TEST_F(CollectionCommands, RenameOfAnIdWithNoRowOrToItsOwnNameChangesNothing) {
    const auto id = create("Casa");
    add("a", "Casa");
    const auto list_before = snapshot_session(state_).credential_cache;
    EXPECT_EQ(cmd_rename_collection(id + 100, "Hogar", state_), std::unexpected(not_found));
    // Renaming to the current name succeeds and leaves everything as it was.
    EXPECT_EQ(cmd_rename_collection(id, "Casa", state_), nullptr);
    EXPECT_EQ(snapshot_session(state_).credential_cache, list_before);
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"Casa"}));
    expect_list_matches_fresh_load();
}

// Each trigger makes one of the two writes fail; the checks show that the other write does not
// persist either and that the list is not touched.
TEST_F(CollectionCommands, WhenTheSecondStatementFailsNothingChanges) {
    const auto casa = create("Casa");
    const auto trabajo = create("Trabajo");
    add("a", "Casa");
    add("b", "Trabajo");
    const auto list_before = snapshot_session(state_).credential_cache;
    const auto rows_before = testing::stored_rows(state_);

    // Re-pointing the credentials fails: the collection keeps its old name, and so does the list.
    testing::exec_sql(state_, "CREATE TRIGGER no_repoint BEFORE UPDATE OF collection ON credentials "
                              "BEGIN SELECT RAISE(ABORT, 'bloqueado'); END");
    // The trigger's message comes back behind the database-error prefix.
    EXPECT_EQ(cmd_rename_collection(casa, "Hogar", state_),
              std::unexpected(std::string("Error de base de datos: bloqueado")));
    EXPECT_EQ(snapshot_session(state_).credential_cache, list_before);
    // The collection row still reads "Casa", so its rename did not persist when re-pointing
    // failed.
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"Casa", "Trabajo"}));
    // Dropped so that the delete below fails only on its own trigger.
    testing::exec_sql(state_, "DROP TRIGGER no_repoint");

    // Deleting the row fails: the credentials keep the collection, in the vault and in the list.
    testing::exec_sql(state_, "CREATE TRIGGER no_delete BEFORE DELETE ON collections "
                              "BEGIN SELECT RAISE(ABORT, 'bloqueado'); END");
    EXPECT_EQ(cmd_delete_collection(trabajo, state_),
              std::unexpected(std::string("Error de base de datos: bloqueado")));
    EXPECT_EQ(snapshot_session(state_).credential_cache, list_before);
    // The stored credential rows are unchanged, so "Trabajo" was not cleared from its carrier even
    // though clearing is part of the delete.
    EXPECT_EQ(testing::stored_rows(state_), rows_before);
    EXPECT_EQ(stored_names(), (std::vector<std::string>{"Casa", "Trabajo"}));
    // After both failures the list still equals a fresh load.
    expect_list_matches_fresh_load();
}

} // namespace
} // namespace brindlex::commands
