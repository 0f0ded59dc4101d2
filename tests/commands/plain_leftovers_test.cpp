// A credential's plain secrets must not outlive their place in the session's list: deleting the
// record, writing new values over it, moving the list to bigger storage and signing out each wipe
// what they leave behind. Markers planted in the secret fields are searched for in two places:
// every block released while the command runs (a long text's own buffer, the list's old storage)
// and, afterwards, every byte the list still owns (its storage up to its capacity, where short texts
// live inside the records, and each listed text's whole buffer).

#include "commands/command_fixture.hpp"
#include "commands/released_blocks.hpp"
#include "commands/secret_text.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brindlex::commands {
namespace {

using testing::scan_released_blocks;

// The four sealed fields of a record.
struct Secrets {
    std::string username;
    std::string password;
    std::optional<std::string> url;
    std::optional<std::string> notes;
};

// Short markers have 15 bytes, the most a text keeps inside its own object; long ones have a buffer
// of their own. Their characters (capitals, digits, signs) appear in no other value of these tests.
const Secrets short_then_long{"Q7#ZK2!MW9$RX4%", "P3&VN8*TB6@HJ1+XC5=LD0^GF2~SK9", "U4!RW7#YE2$QT9%",
                              "N6@BM3&KV8*PL5+ZH1=DC7^XS4~FJ0"};
const Secrets long_then_short{"E8~JG5^SA2=WL7+RC4*YN1&TH6@QK3", "W5$KD1#HZ8!PM3%",
                              "A9=FT4+BX7*GE2&LU5@NV0^MC8~RJ6", "H2%CY6$SL9#XQ4!"};

// Plain values written beside or over the markers: lower case only.
const Secrets short_values{"ab", "cd", "ef", "gh"};
const Secrets long_values{"a neighbour's user name, long enough for a buffer of its own",
                          "a password that is far longer than any marker in these tests",
                          "https://a-long-address.example/with/a/path/that/goes/on",
                          "notes that run on for longer than every one of the markers"};
const Secrets bare_values{"ab", "cd", std::nullopt, std::nullopt};

// A row of the tables below: what a case is called and the values it plants or writes.
struct NamedSecrets {
    const char* name;
    const Secrets* secrets;
};

// Each field gets a short marker in one layout and a long one in the other.
const NamedSecrets layouts[] = {{"short then long", &short_then_long}, {"long then short", &long_then_short}};

// What a wiped field leaves is zeros. What an unwiped one leaves is its marker with its first bytes
// covered: by a shorter text copied or moved over it, or by the size of a buffer taken over in place
// of a short text, which leaves the last 7 of its 15 bytes. Any 6 bytes of a marker in a row count.
constexpr std::size_t window = 6;

class Markers {
public:
    explicit Markers(std::initializer_list<const Secrets*> planted) {
        for (const Secrets* secrets : planted) {
            add("username", secrets->username);
            add("password", secrets->password);
            add("url", secrets->url.value());
            add("notes", secrets->notes.value());
        }
    }

    const std::vector<std::string>& needles() const { return needles_; }

    // The fields whose marker shows in `found`.
    std::set<std::string> fields(const std::vector<std::string>& found) const {
        std::set<std::string> out;
        for (const std::string& needle : found) {
            for (std::size_t i = 0; i < needles_.size(); ++i) {
                if (needles_[i] == needle) {
                    out.insert(owners_[i]);
                }
            }
        }
        return out;
    }

private:
    void add(const std::string& field, const std::string& marker) {
        for (std::size_t at = 0; at + window <= marker.size(); ++at) {
            needles_.push_back(marker.substr(at, window));
            owners_.push_back(field);
        }
    }
    std::vector<std::string> needles_;
    std::vector<std::string> owners_;
};

std::vector<std::string> needles_in(const std::vector<std::string_view>& places,
                                    const std::vector<std::string>& needles) {
    std::vector<std::string> found;
    for (const std::string& needle : needles) {
        for (const std::string_view place : places) {
            if (place.find(needle) != std::string_view::npos) {
                found.push_back(needle);
                break;
            }
        }
    }
    return found;
}

CreateCredentialRequest request_with(const std::string& service, const Secrets& secrets) {
    auto req = testing::request(service, secrets.username, secrets.password);
    req.url = secrets.url;
    req.notes = secrets.notes;
    return req;
}

class PlainLeftovers : public testing::CommandTest {
protected:
    void SetUp() override { open_session(); }

    std::int64_t add_with(const std::string& service, const Secrets& secrets) {
        auto added = cmd_add_credential(request_with(service, secrets), state_);
        if (!added) {
            throw std::runtime_error(added.error());
        }
        return added->id;
    }

    // The markers found in every byte the session's list owns.
    std::vector<std::string> needles_in_list(const std::vector<std::string>& needles) {
        auto session = state_.session->lock();
        const std::vector<CredentialPlaintext>& list = session->credential_cache;
        std::vector<std::string_view> places{
            {reinterpret_cast<const char*>(list.data()), list.capacity() * sizeof(CredentialPlaintext)}};
        auto add_text = [&places](const std::string& text) {
            places.emplace_back(text.data(), text.capacity());
        };
        for (const CredentialPlaintext& record : list) {
            add_text(record.service);
            add_text(record.username);
            add_text(record.password);
            for (const auto* text : {&record.url, &record.notes, &record.collection}) {
                if (*text) {
                    add_text(**text);
                }
            }
        }
        return needles_in(places, needles);
    }

    std::size_t listed_size_and_capacity_apart() {
        auto session = state_.session->lock();
        return session->credential_cache.capacity() - session->credential_cache.size();
    }

    // Runs `operation` and expects none of the markers of `planted` in what it released and, when
    // their records left the list or took new values, in what the list owns afterwards.
    void expect_wiped(std::initializer_list<const Secrets*> planted, const std::function<void()>& operation,
                      bool list_too) {
        const Markers markers(planted);
        const testing::ReleasedBlocks released = scan_released_blocks(markers.needles(), operation);
        EXPECT_EQ(markers.fields(released.found), std::set<std::string>{}) << "in released blocks";
        if (list_too) {
            EXPECT_EQ(markers.fields(needles_in_list(markers.needles())), std::set<std::string>{})
                << "in the session's list";
        }
    }

    int next_ = 0;
    std::string next_service() { return "Servicio " + std::to_string(++next_); }
};

// Where the probe's own cases put their texts, so that the compiler cannot leave the allocations out.
const char* volatile escaped = nullptr;

TEST(ReleasedBlockProbe, SeesWhatAReleasedBlockHeldAndNothingOnceItIsWiped) {
    const std::vector<std::string> needles{"Q7#ZK2"};
    const struct {
        const char* name;
        std::function<void()> operation;
        std::vector<std::string> found;
    } cases[] = {
        {"a long text's own buffer",
         [] {
             std::string text = "...............Q7#ZK2...............";
             escaped = text.data();
         },
         needles},
        {"a short text inside a list's storage",
         [] {
             std::vector<std::string> list(1, "Q7#ZK2");
             escaped = list.front().data();
         },
         needles},
        {"a wiped long text",
         [] {
             std::string text = "...............Q7#ZK2...............";
             escaped = text.data();
             wipe_text(text);
         },
         {}},
        {"a text that never held it", [] { escaped = std::string(64, '.').data(); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::ReleasedBlocks released = scan_released_blocks(needles, c.operation);
        EXPECT_GE(released.released, 1u);
        EXPECT_EQ(released.found, c.found);
    }
}

TEST_F(PlainLeftovers, DeletingWipesTheRecordWhereverItStands) {
    // The record that follows the deleted one, if any (erasing moves it into the freed place).
    const NamedSecrets positions[] = {
        {"last in the list", nullptr},
        {"before a record of short texts", &short_values},
        {"before a record of long texts", &long_values},
        {"before a record without address and notes", &bare_values},
    };
    for (const NamedSecrets& layout : layouts) {
        for (const auto& position : positions) {
            SCOPED_TRACE(std::string(layout.name) + ", " + position.name);
            const std::int64_t marked = add_with(next_service(), *layout.secrets);
            std::optional<std::int64_t> neighbour;
            if (position.secrets != nullptr) {
                neighbour = add_with(next_service(), *position.secrets);
            }
            expect_wiped(
                {layout.secrets}, [&] { ASSERT_TRUE(cmd_delete_credential(marked, state_).has_value()); },
                true);
            if (neighbour) {
                ASSERT_TRUE(cmd_delete_credential(*neighbour, state_).has_value());
            }
        }
    }
    expect_list_matches_fresh_load();
}

TEST_F(PlainLeftovers, UpdatingWipesTheValuesItReplaces) {
    const NamedSecrets replacements[] = {
        {"by short texts", &short_values},
        {"by longer texts", &long_values},
        {"by no address and notes", &bare_values},
    };
    for (const NamedSecrets& layout : layouts) {
        for (const auto& replacement : replacements) {
            SCOPED_TRACE(std::string(layout.name) + ", " + replacement.name);
            const std::string service = next_service();
            const std::int64_t marked = add_with(service, *layout.secrets);
            add_with(next_service(), short_values); // the updated record is not the last one
            expect_wiped(
                {layout.secrets},
                [&] {
                    ASSERT_TRUE(
                        cmd_update_credential(marked, request_with(service, *replacement.secrets), state_)
                            .has_value());
                },
                true);
        }
    }
    expect_list_matches_fresh_load(false);
}

TEST_F(PlainLeftovers, GrowingTheListWipesTheStorageItLeaves) {
    for (const NamedSecrets& layout : layouts) {
        SCOPED_TRACE(layout.name);
        add_with(next_service(), *layout.secrets);
        while (listed_size_and_capacity_apart() != 0) {
            add_with(next_service(), short_values);
        }
        // The marked record moves on to the new storage with its markers; the old one must be wiped.
        expect_wiped(
            {layout.secrets}, [&] { add_with(next_service(), short_values); }, false);
        ASSERT_NE(listed_size_and_capacity_apart(), 0u);
    }
    expect_list_matches_fresh_load();
}

TEST_F(PlainLeftovers, SigningInWipesWhatItOpensAndDoesNotKeep) {
    // A row whose address or notes do not open is opened up to that field and then dropped; a row that
    // cannot be read ends the load, and every record opened before it is dropped with the load.
    const struct {
        const char* name;
        const char* damage; // to the marked row; none: a row that cannot be read sorts after it
        bool loads;
    } cases[] = {
        {"an address that does not open", "url_encrypted = 'no-es-base32'", true},
        {"notes that do not open", "notes_encrypted = 'no-es-base32'", true},
        {"a later row that cannot be read", nullptr, false},
    };
    for (const NamedSecrets& layout : layouts) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(layout.name) + ", " + c.name);
            testing::exec_sql(state_, "DELETE FROM credentials");
            open_session();
            const std::string marked = next_service();
            add_with(marked, *layout.secrets);
            add_with(next_service(), short_values); // a row that opens, after the marked one
            if (c.damage != nullptr) {
                testing::exec_sql(state_, std::string("UPDATE credentials SET ") + c.damage +
                                              " WHERE service = '" + marked + "'");
            } else {
                testing::exec_sql(state_,
                                  "INSERT INTO credentials (service, username_encrypted, password_encrypted, "
                                  "favorite, created_at, updated_at) VALUES ('Zeta', 'x', 'y', 'sí', 1, 1)");
            }
            const auto listed_before = testing::snapshot_session(state_).credential_cache;
            const std::string code = testing::current_code(secrets_.otp_secret);
            // Where the load fails, the session keeps its list, the marked record with it.
            expect_wiped(
                {layout.secrets},
                [&] {
                    const auto opened = cmd_verify_login_otp(code, state_);
                    EXPECT_EQ(opened.has_value(), c.loads);
                },
                c.loads);
            const auto listed_after = testing::snapshot_session(state_).credential_cache;
            if (c.loads) {
                ASSERT_EQ(listed_after.size(), 1u);
                EXPECT_EQ(listed_after[0].username, short_values.username);
            } else {
                EXPECT_EQ(listed_after, listed_before);
            }
        }
    }
}

TEST_F(PlainLeftovers, CollectionWorkAndSignOutLeaveNoSecretBehind) {
    ASSERT_TRUE(cmd_create_collection("Casa", "#112233", state_).has_value());
    const std::int64_t collection = cmd_get_all_collections(state_).value().front().id;
    const std::int64_t first = add_with(next_service(), short_then_long);
    add_with(next_service(), long_then_short);
    const struct {
        const char* name;
        std::function<void()> operation;
        bool leaves_the_list;
    } steps[] = {
        {"assign", [&] { ASSERT_TRUE(cmd_assign_collection(first, "Casa", state_).has_value()); }, false},
        {"rename", [&] { ASSERT_TRUE(cmd_rename_collection(collection, "Hogar", state_).has_value()); },
         false},
        {"delete collection", [&] { ASSERT_TRUE(cmd_delete_collection(collection, state_).has_value()); },
         false},
        {"sign out", [&] { ASSERT_TRUE(cmd_logout(state_).has_value()); }, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Until the sign-out the records stay listed, markers and all.
        expect_wiped({&short_then_long, &long_then_short}, step.operation, step.leaves_the_list);
    }
}

} // namespace
} // namespace brindlex::commands
