#include "support/record_json.hpp"

#include <gtest/gtest.h>
#include <string>

namespace brindlex::channel {
namespace {

using commands::Collection;
using commands::CollectionCount;
using commands::CredentialPlaintext;

TEST(RecordJson, CredentialKeysInDeclarationOrderWithNullForAbsent) {
    const CredentialPlaintext record{.id = 7,
                                     .service = "Correo",
                                     .username = "ana",
                                     .password = "p",
                                     .url = std::nullopt,
                                     .notes = std::nullopt,
                                     .favorite = false,
                                     .collection = std::nullopt,
                                     .created_at = 10,
                                     .updated_at = 11};
    EXPECT_EQ(Json(record).dump(),
              R"({"id":7,"service":"Correo","username":"ana","password":"p","url":null,"notes":null,)"
              R"("favorite":false,"collection":null,"created_at":10,"updated_at":11})");

    CredentialPlaintext full = record;
    full.url = "https://x";
    full.notes = "";
    full.favorite = true;
    full.collection = "Trabajo";
    full.created_at = -5; // a clock before 1970
    EXPECT_EQ(Json(full).dump(),
              R"({"id":7,"service":"Correo","username":"ana","password":"p","url":"https://x","notes":"",)"
              R"("favorite":true,"collection":"Trabajo","created_at":-5,"updated_at":11})");
}

TEST(RecordJson, CollectionHasExactlyItsFourKeys) {
    const Collection collection{.id = 3, .name = "Casa", .color = "green", .created_at = 99};
    EXPECT_EQ(Json(collection).dump(), R"({"id":3,"name":"Casa","color":"green","created_at":99})");
}

TEST(RecordJson, ListsOfCollectionsConvertDirectly) {
    const std::vector<Collection> collections{{1, "A", "red", 5}, {2, "B", "blue", 6}};
    const Json json = collections;
    EXPECT_EQ(json.dump(), R"([{"id":1,"name":"A","color":"red","created_at":5},)"
                           R"({"id":2,"name":"B","color":"blue","created_at":6}])");
}

TEST(RecordJson, CollectionCountsAreArraysOfPairs) {
    const std::vector<CollectionCount> counts{{"Casa", 1}, {"Trabajo", 2}};
    EXPECT_EQ(Json(counts).dump(), R"([["Casa",1],["Trabajo",2]])");
    EXPECT_EQ(Json(std::vector<CollectionCount>{}).dump(), "[]");
}

TEST(RecordJson, ListsAreArraysInListOrder) {
    std::vector<CredentialPlaintext> list(2);
    list[0].id = 2;
    list[1].id = 1;
    const Json json = list;
    ASSERT_TRUE(json.is_array());
    EXPECT_EQ(json[0]["id"], 2);
    EXPECT_EQ(json[1]["id"], 1);
}

} // namespace
} // namespace brindlex::channel
