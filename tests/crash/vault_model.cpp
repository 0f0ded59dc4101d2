/*
 * Turns both the model and the host's JSON replies into the same row texts so that two sorted
 * lists of strings can be compared, and draws random writes for the crash test. WriteStream::next
 * picks a kind of write by weight and falls back to a kind the current model allows. It builds the
 * command and its arguments, plus an effect closure that holds the values it chose. settle copies
 * the model and applies the effects of the writes in doubt one at a time, in order, until the rows
 * match what the host loaded.
 */
#include "vault_model.hpp"

#include <algorithm>

namespace brindlex::crash {
namespace {

using channel::Json;

// Absent values print as "-", the same text that text_or_dash gives for a JSON null, so model rows
// and reply rows line up.
std::string or_dash(const std::optional<std::string>& text) {
    return text ? *text : "-";
}

// Any value that is not a string, null included, prints as "-".
std::string text_or_dash(const Json& value) {
    return value.is_string() ? value.get<std::string>() : "-";
}

// The field order here must match credential_rows(const Json&) below, or the two lists never
// compare equal.
std::string credential_row(std::int64_t id, const CredentialState& c) {
    return std::to_string(id) + "|" + c.service + "|" + c.username + "|" + c.password + "|" + or_dash(c.url) +
           "|" + or_dash(c.notes) + "|" + (c.favorite ? "1" : "0") + "|" + or_dash(c.collection);
}

// Pairs compare by id first, so ids 3, 1, 2 come out as 1, 2, 3. This is the same ascending order
// in which the model's std::map yields them.
std::vector<std::string> sorted_by_id(std::vector<std::pair<std::int64_t, std::string>> rows) {
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (auto& row : rows) {
        out.push_back(std::move(row.second));
    }
    return out;
}

} // namespace

// std::map iterates in ascending id order, so these rows need no sort to match the sorted reply
// rows.
std::vector<std::string> VaultModel::credential_rows() const {
    std::vector<std::string> rows;
    for (const auto& [id, c] : credentials) {
        rows.push_back(credential_row(id, c));
    }
    return rows;
}

std::vector<std::string> VaultModel::collection_rows() const {
    std::vector<std::string> rows;
    for (const auto& [id, c] : collections) {
        rows.push_back(std::to_string(id) + "|" + c.name + "|" + c.color);
    }
    return rows;
}

// favorite is read as a bool and written as "1" or "0", as in the model's rows.
std::vector<std::string> credential_rows(const Json& list) {
    std::vector<std::pair<std::int64_t, std::string>> rows;
    for (const Json& item : list) {
        const auto id = item.at("id").get<std::int64_t>();
        rows.emplace_back(id, std::to_string(id) + "|" + item.at("service").get<std::string>() + "|" +
                                  item.at("username").get<std::string>() + "|" +
                                  item.at("password").get<std::string>() + "|" +
                                  text_or_dash(item.at("url")) + "|" + text_or_dash(item.at("notes")) + "|" +
                                  (item.at("favorite").get<bool>() ? "1" : "0") + "|" +
                                  text_or_dash(item.at("collection")));
    }
    return sorted_by_id(std::move(rows));
}

std::vector<std::string> collection_rows(const Json& list) {
    std::vector<std::pair<std::int64_t, std::string>> rows;
    for (const Json& item : list) {
        const auto id = item.at("id").get<std::int64_t>();
        rows.emplace_back(id, std::to_string(id) + "|" + item.at("name").get<std::string>() + "|" +
                                  text_or_dash(item.at("color")));
    }
    return sorted_by_id(std::move(rows));
}

// Used in failure messages. "(to fail)" marks a write that was drawn to be refused.
std::string Write::describe() const {
    return cmd + " " + args.dump() + (succeeds ? "" : " (to fail)");
}

// Half of the draws give no value. The other half give a unique fresh text.
std::optional<std::string> WriteStream::maybe_text(const char* prefix) {
    if (random_() % 2 == 0) {
        return std::nullopt;
    }
    return fresh(prefix);
}

// Needs at least one credential, or the modulo divides by zero; next() ensures this by falling
// back to add. Example: with ids {2, 5, 9} and a draw of 7, 7 % 3 = 1 picks id 5.
std::int64_t WriteStream::pick_credential(const VaultModel& model) {
    auto it = model.credentials.begin();
    std::advance(it, static_cast<long>(random_() % model.credentials.size()));
    return it->first;
}

std::int64_t WriteStream::pick_collection(const VaultModel& model) {
    auto it = model.collections.begin();
    std::advance(it, static_cast<long>(random_() % model.collections.size()));
    return it->first;
}

// Gives no collection when there are none, and on one draw in three. Otherwise it names an
// existing collection, so no credential can point at a missing name.
std::optional<std::string> WriteStream::maybe_collection(const VaultModel& model) {
    if (model.collections.empty() || random_() % 3 == 0) {
        return std::nullopt;
    }
    return model.collections.at(pick_collection(model)).name;
}

Write WriteStream::next(const VaultModel& model) {
    enum Kind {
        add,
        update,
        favourite,
        assign,
        create,
        rename,
        remove,
        create_taken,
        rename_taken,
        add_taken
    };
    // Weights out of 100, in the order above.
    static constexpr int weights[] = {24, 14, 14, 14, 10, 9, 8, 3, 2, 2};
    // Walks the weights, which sum to 100. A draw of 30 gives 30 - 24 = 6, and 6 < 14 stops at
    // update. A draw of 99 runs down to 1 < 2 at add_taken.
    int draw = static_cast<int>(random_() % 100);
    int kind = 0;
    while (draw >= weights[kind]) {
        draw -= weights[kind];
        ++kind;
    }
    // These fallbacks keep pick_credential and pick_collection away from empty maps. rename_taken
    // needs two collections so that the loop below can find a different one.
    const bool has_credentials = !model.credentials.empty();
    const bool has_collections = !model.collections.empty();
    if ((kind == update || kind == favourite || kind == assign || kind == add_taken) && !has_credentials) {
        kind = add;
    }
    if ((kind == rename || kind == remove || kind == create_taken) && !has_collections) {
        kind = create;
    }
    if (kind == rename_taken && model.collections.size() < 2) {
        kind = rename;
        if (!has_collections) {
            kind = create;
        }
    }

    Write w;
    switch (kind) {
    case add:
    case add_taken: {
        // fresh() makes every new name unique through the counter, so only add_taken collides. It
        // reuses an existing service, and the write expects the host to refuse that.
        CredentialState c{kind == add ? fresh("Servicio ")
                                      : model.credentials.at(pick_credential(model)).service,
                          fresh("usuario-"),
                          fresh("clave-ñ-"),
                          maybe_text("https://sitio.example/"),
                          maybe_text("nota «"),
                          maybe_collection(model),
                          false};
        w.cmd = "cmd_add_credential";
        w.args["req"] = Json{{"service", c.service},
                             {"username", c.username},
                             {"password", c.password},
                             {"url", c.url ? Json(*c.url) : Json()},
                             {"notes", c.notes ? Json(*c.notes) : Json()},
                             {"collection", c.collection ? Json(*c.collection) : Json()}};
        // A write bound to fail gets no effect and no new_id. settle counts it as applied without
        // changing anything.
        if (kind == add_taken) {
            w.succeeds = false;
            break;
        }
        // The id is predicted from next_credential_id because ids are never reused. The caller
        // applies each effect to its copy of the model, so later writes in the same batch see the
        // advanced counter.
        const std::int64_t id = model.next_credential_id;
        w.new_id = id;
        w.effect = [id, c](VaultModel& m) {
            m.credentials[id] = c;
            m.next_credential_id = id + 1;
        };
        break;
    }
    case update: {
        const std::int64_t id = pick_credential(model);
        // Starts from the current state, so the favourite mark is kept.
        CredentialState c = model.credentials.at(id);
        if (random_() % 2 == 0) {
            c.service = fresh("Servicio ");
        }
        c.username = fresh("usuario-");
        c.password = fresh("clave-");
        c.url = maybe_text("https://otro.example/");
        c.notes = maybe_text("nota ");
        c.collection = maybe_collection(model);
        w.cmd = "cmd_update_credential";
        w.args["id"] = id;
        // The array form: service, user name, password, address, notes, collection ("" for none).
        w.args["req"] = Json::array({c.service, c.username, c.password, c.url ? Json(*c.url) : Json(),
                                     c.notes ? Json(*c.notes) : Json(), c.collection ? *c.collection : ""});
        // For an update, new_id is the existing id, which the reply must echo.
        w.new_id = id;
        w.effect = [id, c](VaultModel& m) {
            m.credentials[id] = c;
        };
        break;
    }
    case favourite: {
        const std::int64_t id = pick_credential(model);
        w.cmd = "cmd_toggle_favorite";
        w.args["id"] = id;
        // Flips the mark as it stands when the effect is applied, not as it stood when the write
        // was drawn.
        w.effect = [id](VaultModel& m) {
            m.credentials[id].favorite = !m.credentials[id].favorite;
        };
        break;
    }
    case assign: {
        const std::int64_t id = pick_credential(model);
        const std::optional<std::string> collection = maybe_collection(model);
        w.cmd = "cmd_assign_collection";
        w.args["id"] = id;
        w.args["collection"] = collection ? Json(*collection) : Json();
        w.effect = [id, collection](VaultModel& m) {
            m.credentials[id].collection = collection;
        };
        break;
    }
    case create:
    case create_taken: {
        // The empty color is one of the five choices, so empty strings are exercised too.
        static constexpr const char* colors[] = {"blue", "green", "red", "purple", ""};
        const std::string name =
            kind == create ? fresh("Colección ") : model.collections.at(pick_collection(model)).name;
        const std::string color = colors[random_() % 5];
        w.cmd = "cmd_create_collection";
        w.args["name"] = name;
        w.args["color"] = color;
        if (kind == create_taken) {
            w.succeeds = false;
            break;
        }
        const std::int64_t id = model.next_collection_id;
        w.new_id = id;
        w.effect = [id, name, color](VaultModel& m) {
            m.collections[id] = CollectionState{name, color};
            m.next_collection_id = id + 1;
        };
        break;
    }
    case rename:
    case rename_taken: {
        const std::int64_t id = pick_collection(model);
        // For rename_taken, the fresh name is replaced by another collection's name. The loop ends
        // because the model has at least two collections.
        std::string name = fresh("Colección ");
        if (kind == rename_taken) {
            std::int64_t other = id;
            while (other == id) {
                other = pick_collection(model);
            }
            name = model.collections.at(other).name;
        }
        w.cmd = "cmd_rename_collection";
        w.args["id"] = id;
        w.args["newName"] = name;
        if (kind == rename_taken) {
            w.succeeds = false;
            break;
        }
        // Credentials that named the old name move to the new one, as a whole rename would leave
        // them.
        w.effect = [id, name](VaultModel& m) {
            const std::string old = m.collections[id].name;
            m.collections[id].name = name;
            for (auto& [credential_id, c] : m.credentials) {
                if (c.collection == old) {
                    c.collection = name;
                }
            }
        };
        break;
    }
    case remove: {
        const std::int64_t id = pick_collection(model);
        w.cmd = "cmd_delete_collection";
        w.args["id"] = id;
        // Credentials in the deleted collection end up with no collection, not with a dangling
        // name.
        w.effect = [id](VaultModel& m) {
            const std::string old = m.collections[id].name;
            m.collections.erase(id);
            for (auto& [credential_id, c] : m.credentials) {
                if (c.collection == old) {
                    c.collection.reset();
                }
            }
        };
        break;
    }
    }
    return w;
}

// Tries the prefixes of the writes in doubt from shortest to longest. Example: with three writes
// in doubt and a match after two are applied, it returns 2 and the model takes that state. If no
// prefix from 0 to 3 matches, the model is left untouched.
std::optional<std::size_t> settle(VaultModel& model, const std::vector<Write>& in_doubt,
                                  const std::vector<std::string>& credentials,
                                  const std::vector<std::string>& collections) {
    VaultModel candidate = model;
    for (std::size_t applied = 0;; ++applied) {
        if (candidate.credential_rows() == credentials && candidate.collection_rows() == collections) {
            model = std::move(candidate);
            return applied;
        }
        // This check comes after the comparison, so the prefix holding every write in doubt is
        // also tried.
        if (applied == in_doubt.size()) {
            return std::nullopt;
        }
        if (in_doubt[applied].succeeds) {
            in_doubt[applied].effect(candidate);
        }
    }
}

} // namespace brindlex::crash
