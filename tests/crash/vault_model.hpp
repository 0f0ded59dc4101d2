#pragma once

// What the vault must hold, as the page sees it through the commands, and a stream of random writes
// that each say how they change it.

#include "channel/json.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace brindlex::crash {

struct CredentialState {
    std::string service;
    std::string username;
    std::string password;
    std::optional<std::string> url;
    std::optional<std::string> notes;
    std::optional<std::string> collection;
    bool favorite = false;
};

struct CollectionState {
    std::string name;
    std::string color;
};

struct VaultModel {
    std::map<std::int64_t, CredentialState> credentials;
    std::map<std::int64_t, CollectionState> collections;
    // Ids are never given out twice, so the next ones are known.
    std::int64_t next_credential_id = 1;
    std::int64_t next_collection_id = 1;

    // One text per credential ("id|service|username|password|url|notes|favorite|collection", absent
    // values as "-"), in id order; the same for collections ("id|name|color").
    std::vector<std::string> credential_rows() const;
    std::vector<std::string> collection_rows() const;
};

// The same rows from the commands' replies (a credential list, a collection list).
std::vector<std::string> credential_rows(const channel::Json& list);
std::vector<std::string> collection_rows(const channel::Json& list);

// One command that writes, with the reply it must get and its effect.
struct Write {
    std::string cmd;
    channel::Json args = channel::Json::object();
    bool succeeds = true;
    std::optional<std::int64_t> new_id; // the id a successful reply carries (new credential or collection)
    std::function<void(VaultModel&)> effect; // applied when the write takes effect
    std::string describe() const;
};

// Random adds, updates, favourite marks, assignments and collection creations, renames and
// deletions, each valid (or, now and then, bound to fail) for the model it is drawn for.
class WriteStream {
public:
    explicit WriteStream(std::uint64_t seed) : random_(seed) {}

    // A write for `model`; the caller applies its effect when it is to succeed.
    Write next(const VaultModel& model);

    std::mt19937_64& random() { return random_; }

private:
    std::string fresh(const char* prefix) { return prefix + std::to_string(++counter_); }
    std::optional<std::string> maybe_text(const char* prefix);
    std::int64_t pick_credential(const VaultModel& model);
    std::int64_t pick_collection(const VaultModel& model);
    std::optional<std::string> maybe_collection(const VaultModel& model);

    std::mt19937_64 random_;
    std::uint64_t counter_ = 0;
};

// How many of the writes in doubt (sent, never answered) took effect: the first count, from none to
// all, after which the model shows exactly these rows. The model then holds that state.
std::optional<std::size_t> settle(VaultModel& model, const std::vector<Write>& in_doubt,
                                  const std::vector<std::string>& credentials,
                                  const std::vector<std::string>& collections);

} // namespace brindlex::crash
