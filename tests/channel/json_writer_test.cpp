// The direct writer against the JSON library's writer: for random records and texts full of what
// JSON and the page's script have to survive, every reply function sends exactly the script that
// the library's JSON text gives.

#include "channel/json_writer.hpp"
#include "channel/replies.hpp"
#include "channel/reply_script.hpp"
#include "support/record_json.hpp"
#include "support/reply_scripts.hpp"
#include "wire_host/recording_responder.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace brindlex::channel {
namespace {

using commands::Collection;
using commands::CollectionCount;
using commands::CredentialPlaintext;
using testing::reply_script_for;
using testing::write_json;

// Pieces that random texts are made of: plain letters, what JSON escapes, what the script's
// JSON.parse literal escapes, letters outside ASCII and outside the BMP, the line separators that
// end a line in older scripts, a closing script tag, and byte runs that are not UTF-8 (cut-off,
// overlong, surrogate and out-of-range sequences, stray continuation bytes).
const std::vector<std::string> pieces = {
    "a",
    "Z",
    "0",
    " ",
    "usuario",
    "\"",
    "\\",
    "'",
    "/",
    "\\u0041",
    "\b",
    "\f",
    "\n",
    "\r",
    "\t",
    std::string(1, '\0'),
    "\x01",
    "\x1f",
    "\x7f",
    "ñ",
    "Contraseña",
    "€",
    "\u2028",
    "\u2029",
    "😀",
    "𝄞",
    "</script>",
    "<!--",
    "${x}",
    "\x80",
    "\xbf",
    "\xc0\xaf",
    "\xc1\xbf",
    "\xc3",
    "\xe0\x80\x80",
    "\xe2\x82",
    "\xed\xa0\x80",
    "\xed\x9f\xbf",
    "\xef\xbf\xbf",
    "\xf0\x8f\xbf\xbf",
    "\xf0\x9f\x98",
    "\xf4\x8f\xbf\xbf",
    "\xf4\x90\x80\x80",
    "\xf5\x80",
    "\xfe",
    "\xff",
    "\xe2\x28\xa1",
    "\xf0\x28\x8c\x28",
};

class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}

    std::string text(std::size_t max_pieces = 12) {
        std::string out;
        const std::size_t count = below(max_pieces + 1);
        for (std::size_t i = 0; i < count; ++i) {
            out += pieces[below(pieces.size())];
        }
        return out;
    }
    std::optional<std::string> optional_text() {
        if (below(4) == 0) {
            return std::nullopt;
        }
        return text();
    }
    std::int64_t integer() {
        switch (below(4)) {
        case 0:
            return std::numeric_limits<std::int64_t>::min();
        case 1:
            return std::numeric_limits<std::int64_t>::max();
        default:
            return std::uniform_int_distribution<std::int64_t>(-5'000'000'000, 5'000'000'000)(engine_);
        }
    }
    bool flag() { return below(2) == 1; }
    std::size_t below(std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(engine_);
    }

    CredentialPlaintext credential() {
        return CredentialPlaintext{integer(),       text(), text(),          text(),    optional_text(),
                                   optional_text(), flag(), optional_text(), integer(), integer()};
    }
    Collection collection() { return Collection{integer(), text(), text(), integer()}; }
    CollectionCount count() { return CollectionCount{text(), integer()}; }

    template <class Make> auto list(Make make, std::size_t max_size) {
        std::vector<decltype(make())> records;
        const std::size_t size = below(max_size + 1);
        for (std::size_t i = 0; i < size; ++i) {
            records.push_back(make());
        }
        return records;
    }

private:
    std::mt19937 engine_;
};

constexpr std::uint64_t success_id = 4'294'967'295;
constexpr std::uint64_t error_id = 17;

// What the page must be handed for a value: the library's JSON text in the reply script.
std::string expected_script(bool success, const Json& value) {
    return reply_script_for(success ? success_id : error_id, write_json(value));
}

template <class Reply, class Value> std::string sent_script(Reply reply, Value value) {
    wire::RecordingResponder responder;
    reply(ReplyMeans(responder, success_id, error_id), std::move(value));
    EXPECT_EQ(responder.scripts.size(), 1u);
    return responder.scripts.empty() ? std::string() : responder.scripts.front();
}

TEST(JsonWriter, StringsAreWrittenAsTheLibraryWritesThem) {
    Random random(1);
    std::vector<std::string> texts = pieces;
    for (int i = 0; i < 5000; ++i) {
        texts.push_back(random.text(20));
    }
    for (const std::string& text : texts) {
        std::string written;
        JsonWriter(written).string(text);
        EXPECT_EQ(written, write_json(Json(text))) << ::testing::PrintToString(text);
    }
}

TEST(JsonWriter, EveryReplyFormIsTheLibrarysTextByteForByte) {
    Random random(2);
    for (int round = 0; round < 400; ++round) {
        // Up to 120 credentials crosses the size beyond which the list goes through JSON.parse.
        auto credentials = random.list([&] { return random.credential(); }, round % 4 == 0 ? 120 : 6);
        EXPECT_EQ(sent_script(&reply_credentials, credentials), expected_script(true, Json(credentials)));
        const CredentialPlaintext one = random.credential();
        EXPECT_EQ(sent_script(&reply_credential, one), expected_script(true, Json(one)));

        auto collections = random.list([&] { return random.collection(); }, round % 4 == 1 ? 400 : 6);
        EXPECT_EQ(sent_script(&reply_collections, collections), expected_script(true, Json(collections)));
        auto counts = random.list([&] { return random.count(); }, round % 4 == 2 ? 800 : 6);
        EXPECT_EQ(sent_script(&reply_collection_counts, counts), expected_script(true, Json(counts)));

        const std::string text = random.text(round % 4 == 3 ? 4000 : 12);
        EXPECT_EQ(sent_script(&reply_text, text), expected_script(true, Json(text)));
        const std::int64_t id = random.integer();
        EXPECT_EQ(sent_script(&reply_id, id), expected_script(true, Json(id)));
        const bool flag = random.flag();
        EXPECT_EQ(sent_script(&reply_flag, flag), expected_script(true, Json(flag)));
        EXPECT_EQ(sent_script(&reply_null, Outcome<void>()), expected_script(true, Json(nullptr)));

        // Error replies of every kind carry one string.
        const std::string failure = random.text();
        const Json failure_json(failure);
        EXPECT_EQ(sent_script(&reply_credentials, Outcome<std::vector<CredentialPlaintext>>(
                                                      std::unexpected(error_reply_value(failure)))),
                  expected_script(false, failure_json));
        EXPECT_EQ(sent_script(&reply_null, Outcome<void>(std::unexpected(error_reply_value(failure)))),
                  expected_script(false, failure_json));
        EXPECT_EQ(sent_script(&send_error_reply, error_reply_value(failure)),
                  expected_script(false, failure_json));
        EXPECT_EQ(
            sent_script([](ReplyMeans means, const std::string& t) { reject(std::move(means), t); }, failure),
            expected_script(false, failure_json));
        EXPECT_EQ(console_error_script(failure), "console.error(" + write_json(failure_json) + ")");
    }
}

TEST(JsonWriter, ALongListFullOfEscapesKeepsEveryByteThroughTheParseForm) {
    // Every byte that the JSON.parse literal escapes, in a list far beyond the plain size.
    std::vector<CredentialPlaintext> credentials;
    for (int i = 0; i < 300; ++i) {
        credentials.push_back(CredentialPlaintext{i, "O'Brien \\ '", "\\\\", "''", "\\'", std::nullopt,
                                                  i % 2 == 0, "it's", i, -i});
    }
    const std::string script = sent_script(&reply_credentials, credentials);
    EXPECT_EQ(script, expected_script(true, Json(credentials)));
    EXPECT_NE(script.find("JSON.parse('"), std::string::npos);
}

} // namespace
} // namespace brindlex::channel
