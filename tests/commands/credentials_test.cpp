// The credential commands. After every successful change the session's list must equal what a new
// sign-in would load from the database.

#include "commands/command_fixture.hpp"
#include "commands/errors.hpp"
#include "crypto/field_cipher.hpp"

#include <gtest/gtest.h>
#include <string>

namespace brindlex::commands {
namespace {

using testing::request;
using testing::snapshot_session;
using testing::test_now;

// The text a command returns when no stored row has the given id.
const std::string not_found = "Error de base de datos: No encontrado";

class CredentialCommands : public testing::CommandTest {
protected:
    // Every test starts signed in, with the list that the fresh seeded vault loads.
    void SetUp() override { open_session(); }

    std::vector<CredentialPlaintext> listed() { return snapshot_session(state_).credential_cache; }
    std::vector<std::string> listed_services() {
        std::vector<std::string> out;
        for (const auto& record : listed()) {
            out.push_back(record.service);
        }
        return out;
    }
    // Throws when no row has the id, so a check on a missing row fails loudly rather than reading
    // a default.
    database::CredentialEncrypted stored(std::int64_t id) {
        for (auto& row : testing::stored_rows(state_)) {
            if (row.id == id) {
                return row;
            }
        }
        throw std::runtime_error("no stored row");
    }
};

TEST_F(CredentialCommands, AddSealsTheSecretsAndAppendsTheReplyToTheList) {
    auto req = request("Correo", "ana@correo.es", "s3creta");
    req.url = "https://correo.es";
    req.notes = "cuenta personal";
    req.collection = "Casa";
    // The clock is set so that both times on the reply can be checked against test_now + 9.
    clock_.set(test_now + 9);
    const auto added = cmd_add_credential(req, state_);
    ASSERT_TRUE(added.has_value()) << added.error();
    const CredentialPlaintext expected{.id = added->id,
                                       .service = "Correo",
                                       .username = "ana@correo.es",
                                       .password = "s3creta",
                                       .url = "https://correo.es",
                                       .notes = "cuenta personal",
                                       .favorite = false,
                                       .collection = "Casa",
                                       .created_at = test_now + 9,
                                       .updated_at = test_now + 9};
    EXPECT_EQ(*added, expected);
    // The reply is exactly what the list gained.
    EXPECT_EQ(listed(), std::vector<CredentialPlaintext>{expected});

    const auto row = stored(added->id);
    // Service and collection are stored in clear, while the secrets are sealed.
    EXPECT_EQ(row.service, "Correo");
    EXPECT_EQ(row.collection, "Casa");
    // The sealed username does not contain its plain text; decrypting with the fixture's key gives
    // it back.
    EXPECT_EQ(row.username_encrypted.find("ana@"), std::string::npos);
    EXPECT_EQ(crypto::decrypt_field(row.username_encrypted, secrets_.key), "ana@correo.es");
    EXPECT_EQ(crypto::decrypt_field(row.password_encrypted, secrets_.key), "s3creta");
    EXPECT_EQ(crypto::decrypt_field(row.url_encrypted.value(), secrets_.key), "https://correo.es");
    expect_list_matches_fresh_load();
}

TEST_F(CredentialCommands, AddStoresEmptyOptionalTextsAsNothing) {
    auto req = request("Correo");
    req.url = "";
    req.notes = "";
    req.collection = "";
    // Empty url, notes and collection all become nullopt, both in the reply and in the row.
    const auto added = cmd_add_credential(req, state_).value();
    EXPECT_EQ(added.url, std::nullopt);
    EXPECT_EQ(added.notes, std::nullopt);
    EXPECT_EQ(added.collection, std::nullopt);
    const auto row = stored(added.id);
    EXPECT_EQ(row.url_encrypted, std::nullopt);
    EXPECT_EQ(row.notes_encrypted, std::nullopt);
    EXPECT_EQ(row.collection, std::nullopt);
    expect_list_matches_fresh_load();

    // A request that never sets a collection also stores none.
    const auto absent = cmd_add_credential(request("Banco"), state_).value();
    EXPECT_EQ(stored(absent.id).collection, std::nullopt);
    expect_list_matches_fresh_load();
}

TEST_F(CredentialCommands, AddKeepsTextsExactlyAsSent) {
    // Nothing is trimmed or normalised: a spaces-only username and multi-byte characters
    // round-trip exactly.
    const auto added = cmd_add_credential(request(" Espacios ", "  ", "ñ€😀"), state_).value();
    EXPECT_EQ(added.service, " Espacios ");
    EXPECT_EQ(added.username, "  ");
    EXPECT_EQ(added.password, "ñ€😀");
    expect_list_matches_fresh_load();
}

TEST_F(CredentialCommands, AddedCredentialsGoToTheEndInTheOrderAdded) {
    add("Mango");
    open_session(); // the list is now in service order: Mango
    // Later adds go to the end rather than into service order, so "Zeta" and "Alfa" follow
    // "Mango".
    add("Zeta");
    add("Alfa");
    EXPECT_EQ(listed_services(), (std::vector<std::string>{"Mango", "Zeta", "Alfa"}));
    expect_list_matches_fresh_load();
}

TEST_F(CredentialCommands, ADuplicateServiceGivesTheEngineTextAndAddsNothing) {
    add("Correo");
    const auto before = listed();
    const auto rows_before = testing::stored_rows(state_);
    // The engine's unique-constraint text on credentials.service comes back unchanged behind the
    // prefix; neither the list nor the rows change.
    EXPECT_EQ(cmd_add_credential(request("Correo", "otro"), state_),
              std::unexpected(
                  std::string("Error de base de datos: UNIQUE constraint failed: credentials.service")));
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(testing::stored_rows(state_), rows_before);
    // Case makes a different service.
    EXPECT_TRUE(cmd_add_credential(request("correo"), state_).has_value());
}

TEST_F(CredentialCommands, AddBefore1970StoresTheNegativeTime) {
    // A negative clock value is stored as the creation time without adjustment.
    clock_.set(-5);
    const auto added = cmd_add_credential(request("Antiguo"), state_).value();
    EXPECT_EQ(added.created_at, -5);
    expect_list_matches_fresh_load();
}

TEST_F(CredentialCommands, UpdateRewritesTheFieldsAndKeepsIdFavouriteCreationAndPlace) {
    const auto first = add("Alfa");
    add("Beta");
    // Toggle returns the new mark, here true.
    ASSERT_EQ(cmd_toggle_favorite(first.id, state_), true);
    clock_.advance(60);
    auto req = request("Zulú", "nuevo", "otra");
    req.url = "https://z";
    req.notes = "n";
    // The request's collection is nullopt, so first's collection (none) is kept.
    const auto updated = cmd_update_credential(first.id, req, state_);
    ASSERT_TRUE(updated.has_value()) << updated.error();
    EXPECT_EQ(updated->id, first.id);
    EXPECT_EQ(updated->service, "Zulú");
    EXPECT_EQ(updated->username, "nuevo");
    EXPECT_EQ(updated->url, "https://z");
    EXPECT_TRUE(updated->favorite);
    // created_at stays at test_now, while updated_at takes the clock, test_now + 60.
    EXPECT_EQ(updated->created_at, test_now);
    EXPECT_EQ(updated->updated_at, test_now + 60);
    EXPECT_TRUE(stored(first.id).favorite);
    // The entry keeps its place at index 0 even though "Zulú" would now sort after "Beta".
    EXPECT_EQ(listed()[0], *updated);
    EXPECT_EQ(listed_services(), (std::vector<std::string>{"Zulú", "Beta"}));
    expect_list_matches_fresh_load();
}

// On update, a nullopt collection keeps the stored name, a text replaces it, and "" clears it.
TEST_F(CredentialCommands, UpdateCollectionAbsentKeepsEmptyClearsNameSets) {
    const auto added = add("Correo", "Casa");
    auto req = request("Correo");
    req.collection = std::nullopt;
    EXPECT_EQ(cmd_update_credential(added.id, req, state_).value().collection, "Casa");
    expect_list_matches_fresh_load();

    req.collection = "Trabajo";
    EXPECT_EQ(cmd_update_credential(added.id, req, state_).value().collection, "Trabajo");
    EXPECT_EQ(stored(added.id).collection, "Trabajo");
    expect_list_matches_fresh_load();

    req.collection = "";
    EXPECT_EQ(cmd_update_credential(added.id, req, state_).value().collection, std::nullopt);
    EXPECT_EQ(stored(added.id).collection, std::nullopt);
    expect_list_matches_fresh_load();
}

TEST_F(CredentialCommands, UpdateWithEmptyAddressAndNotesStoresNothing) {
    auto req = request("Correo");
    req.url = "https://correo.es";
    req.notes = "n";
    const auto added = cmd_add_credential(req, state_).value();
    req.url = "";
    req.notes = std::nullopt;
    // For url and notes, unlike collection, both "" and nullopt clear the field.
    const auto updated = cmd_update_credential(added.id, req, state_).value();
    EXPECT_EQ(updated.url, std::nullopt);
    EXPECT_EQ(updated.notes, std::nullopt);
    EXPECT_EQ(stored(added.id).url_encrypted, std::nullopt);
    EXPECT_EQ(stored(added.id).notes_encrypted, std::nullopt);
    expect_list_matches_fresh_load();
}

TEST_F(CredentialCommands, UpdateOfARowMissingFromTheListWritesDefaultsAndLeavesTheListAlone) {
    // A row sealed under another key does not open at sign-in and so is not listed.
    crypto::VaultKey other;
    // A key that differs from the fixture's, so the row's sealed fields do not open under
    // secrets_.key.
    other.mutable_bytes()[5] = 5;
    testing::exec_sql(
        state_,
        "INSERT INTO credentials (service, username_encrypted, password_encrypted, favorite, collection, "
        "created_at, updated_at) VALUES ('Oculto', '" +
            crypto::encrypt_field("u", other).value() + "', '" + crypto::encrypt_field("p", other).value() +
            "', 1, 'Casa', 5, 5)");
    // This is the only stored row, since the fresh vault holds none and the session has added none
    // yet.
    const auto hidden_id = testing::stored_rows(state_).at(0).id;
    const auto before = listed();
    clock_.advance(100);
    // With no list entry to take them from, the reply's favourite, collection and creation time
    // are defaults and the clock: false, none, and test_now + 100.
    const auto updated = cmd_update_credential(hidden_id, request("Visible"), state_).value();
    EXPECT_FALSE(updated.favorite);
    EXPECT_EQ(updated.collection, std::nullopt);
    EXPECT_EQ(updated.created_at, test_now + 100);
    // The list gains nothing from updating a row it does not hold.
    EXPECT_EQ(listed(), before);
    // In storage the favourite and collection are overwritten with those defaults, but created_at
    // keeps its value of 5.
    const auto row = stored(hidden_id);
    EXPECT_FALSE(row.favorite);
    EXPECT_EQ(row.collection, std::nullopt);
    EXPECT_EQ(row.created_at, 5);
}

TEST_F(CredentialCommands, UpdateOfAnIdWithNoRowChangesNothing) {
    const auto added = add("Correo");
    // The row is removed behind the commands' back while the list still holds its entry.
    testing::exec_sql(state_, "DELETE FROM credentials");
    const auto before = listed();
    // Both the stale listed id and an id that never existed give the not-found text, and the stale
    // entry stays.
    EXPECT_EQ(cmd_update_credential(added.id, request("Otro"), state_), std::unexpected(not_found));
    EXPECT_EQ(cmd_update_credential(999, request("Otro"), state_), std::unexpected(not_found));
    EXPECT_EQ(listed(), before);
    EXPECT_TRUE(testing::stored_rows(state_).empty());
}

TEST_F(CredentialCommands, UpdateToAServiceAnotherHasIsRefused) {
    const auto first = add("Alfa");
    add("Beta");
    const auto before = listed();
    const auto rows_before = testing::stored_rows(state_);
    // Changing a service to one that another row has is refused by the same unique constraint; the
    // list and the rows are untouched.
    EXPECT_EQ(cmd_update_credential(first.id, request("Beta"), state_),
              std::unexpected(
                  std::string("Error de base de datos: UNIQUE constraint failed: credentials.service")));
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(testing::stored_rows(state_), rows_before);
}

TEST_F(CredentialCommands, DeleteRemovesTheEntryAndKeepsTheOthersInOrder) {
    const auto a = add("A");
    const auto b = add("B");
    const auto c = add("C");
    // Delete answers null; the remaining entries keep their relative order.
    EXPECT_EQ(cmd_delete_credential(b.id, state_), nullptr);
    EXPECT_EQ(listed_services(), (std::vector<std::string>{"A", "C"}));
    expect_list_matches_fresh_load();
    // A second delete of the same id finds no row.
    EXPECT_EQ(cmd_delete_credential(b.id, state_), std::unexpected(not_found));
    EXPECT_TRUE(cmd_delete_credential(a.id, state_).has_value());
    EXPECT_TRUE(cmd_delete_credential(c.id, state_).has_value());
    EXPECT_TRUE(listed().empty());
    expect_list_matches_fresh_load();
}

TEST_F(CredentialCommands, DeleteOfAListedIdWithNoRowKeepsTheEntry) {
    const auto added = add("Correo");
    testing::exec_sql(state_, "DELETE FROM credentials");
    // With no row to delete, the command fails and the listed entry is kept.
    EXPECT_EQ(cmd_delete_credential(added.id, state_), std::unexpected(not_found));
    EXPECT_EQ(listed().size(), 1u);
}

TEST_F(CredentialCommands, ToggleFlipsTheMarkAndLeavesTheListedTimeAlone) {
    const auto added = add("Correo");
    clock_.advance(50);
    // The toggle leaves the listed updated_at at test_now even though the clock moved 50 on, so
    // the comparisons skip that field.
    EXPECT_EQ(cmd_toggle_favorite(added.id, state_), true);
    EXPECT_TRUE(listed()[0].favorite);
    EXPECT_EQ(listed()[0].updated_at, test_now);
    expect_list_matches_fresh_load(false);
    EXPECT_EQ(cmd_toggle_favorite(added.id, state_), false);
    EXPECT_FALSE(listed()[0].favorite);
    EXPECT_FALSE(stored(added.id).favorite);
    expect_list_matches_fresh_load(false);
    // A negative id matches no row.
    EXPECT_EQ(cmd_toggle_favorite(-3, state_), std::unexpected(not_found));
}

TEST_F(CredentialCommands, AssignStoresNothingForNoneAndAnyTextAsSent) {
    const auto added = add("Correo", "Casa");
    // nullopt stores nothing, both in the row and in the list.
    EXPECT_EQ(cmd_assign_collection(added.id, std::nullopt, state_), nullptr);
    EXPECT_EQ(stored(added.id).collection, std::nullopt);
    EXPECT_EQ(listed()[0].collection, std::nullopt);
    expect_list_matches_fresh_load(false);

    // Unlike add, assign keeps "" as an empty name rather than turning it into none.
    EXPECT_TRUE(cmd_assign_collection(added.id, "", state_).has_value());
    EXPECT_EQ(stored(added.id).collection, "");
    EXPECT_EQ(listed()[0].collection, "");
    expect_list_matches_fresh_load(false);

    // No collection of that name exists; it is stored all the same.
    EXPECT_TRUE(cmd_assign_collection(added.id, "Inexistente", state_).has_value());
    EXPECT_EQ(listed()[0].collection, "Inexistente");
    expect_list_matches_fresh_load(false);

    const auto before = listed();
    // An unknown id is refused, and the list is unchanged.
    EXPECT_EQ(cmd_assign_collection(12345, "Casa", state_), std::unexpected(not_found));
    EXPECT_EQ(listed(), before);
}

TEST_F(CredentialCommands, ChangesToEntriesThatAreNotListedLeaveTheListAlone) {
    add("Correo");
    // A second row the list does not know about.
    testing::exec_sql(state_,
                      "INSERT INTO credentials (service, username_encrypted, password_encrypted, favorite, "
                      "created_at, updated_at) VALUES ('Ajeno', 'x', 'y', 0, 1, 1)");
    // The inserted row's id is found by its service.
    std::int64_t foreign_id = 0;
    for (const auto& row : testing::stored_rows(state_)) {
        if (row.service == "Ajeno") {
            foreign_id = row.id;
        }
    }
    const auto before = listed();
    // Toggle, assign and delete on an unlisted row succeed in storage and leave the list exactly
    // as before.
    EXPECT_EQ(cmd_toggle_favorite(foreign_id, state_), true);
    EXPECT_TRUE(cmd_assign_collection(foreign_id, "Casa", state_).has_value());
    EXPECT_EQ(listed(), before);
    EXPECT_TRUE(cmd_delete_credential(foreign_id, state_).has_value());
    EXPECT_EQ(listed(), before);
}

} // namespace
} // namespace brindlex::commands
