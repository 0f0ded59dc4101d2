#include "database/row_readers.hpp"

#include "database/utf8_fault_text.hpp"

#include <sqlite3.h>
#include <utility>

namespace brindlex::database {
namespace {

StorageClass storage_class_of(const Statement& statement, int index) {
    switch (sqlite3_column_type(statement.get(), index)) {
    case SQLITE_INTEGER:
        return StorageClass::Integer;
    case SQLITE_FLOAT:
        return StorageClass::Real;
    case SQLITE_TEXT:
        return StorageClass::Text;
    case SQLITE_BLOB:
        return StorageClass::Blob;
    default:
        return StorageClass::Null;
    }
}

EngineError invalid_type(const Statement& statement, int index, StorageClass found) {
    const char* name = sqlite3_column_name(statement.get(), index);
    return EngineError{InvalidColumnType{index, name != nullptr ? name : "", found}};
}

// Reads the current value into `out`, reusing its storage; the caller has checked that its storage
// class is Text. On failure `out` holds no meaning.
[[nodiscard]] std::expected<void, EngineError> text_into(const Statement& statement, int index,
                                                         std::string& out) {
    const auto* bytes = sqlite3_column_text(statement.get(), index);
    const int size = sqlite3_column_bytes(statement.get(), index);
    if (bytes == nullptr) {
        // A null pointer for a Text value means either the empty text or an out-of-memory failure.
        if (const int rc = sqlite3_errcode(statement.connection()); rc == SQLITE_NOMEM) {
            return std::unexpected(engine_failure(statement.connection(), rc));
        }
        out.clear();
        return {};
    }
    out.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    if (auto fault = utf8_fault_text(out)) {
        return std::unexpected(EngineError{ConversionError{index, StorageClass::Text, std::move(*fault)}});
    }
    return {};
}

// Resets the statement when a single-row read ends, on every path; the caller finalises it.
class ResetOnExit {
public:
    explicit ResetOnExit(Statement& statement) : statement_(statement) {}
    ~ResetOnExit() { sqlite3_reset(statement_.get()); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    Statement& statement_;
};

// Steps once: true on a row, false at the end, or the engine failure.
[[nodiscard]] std::expected<bool, EngineError> step(Statement& statement) {
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    return std::unexpected(engine_failure(statement.connection(), rc));
}

// Steps once and reads the row with `map`; no row is the NoRow error.
template <class Map>
[[nodiscard]] auto read_single_row(Statement& statement, Map map) -> decltype(map(statement)) {
    const ResetOnExit reset(statement);
    auto has_row = step(statement);
    if (!has_row) {
        return std::unexpected(std::move(has_row.error()));
    }
    if (!*has_row) {
        return std::unexpected(EngineError{NoRow{}});
    }
    return map(statement);
}

// Steps every row of a statement without parameters, handing each to `on_row`; the first failure,
// of a step or of `on_row`, ends the read with that error.
template <class OnRow>
[[nodiscard]] std::expected<void, EngineError> step_every_row(Statement& statement, OnRow on_row) {
    if (auto bound = bind_all(statement, {}); !bound) {
        return std::unexpected(std::move(bound.error()));
    }
    const ResetOnExit reset(statement);
    for (;;) {
        auto has_row = step(statement);
        if (!has_row) {
            return std::unexpected(std::move(has_row.error()));
        }
        if (!*has_row) {
            return {};
        }
        if (auto read = on_row(statement); !read) {
            return std::unexpected(std::move(read.error()));
        }
    }
}

// Steps every row, reading each with `map`; the first failure discards everything read so far.
// Room for `expected_rows` is made at once, so the list is not moved as it grows.
template <class Record, class Map>
[[nodiscard]] std::expected<std::vector<Record>, EngineError> read_all_rows(Statement& statement, Map map,
                                                                            std::size_t expected_rows) {
    std::vector<Record> records;
    records.reserve(expected_rows);
    // Each row is read in its place in the list; a failed row is dropped with the whole list.
    auto read =
        step_every_row(statement, [&](const Statement& row) { return map(row, records.emplace_back()); });
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    return records;
}

// Reads the columns of one row in order, position 0 first. After the first column that does not fit,
// the later ones are not read and the row yields that error.
class RowReader {
public:
    explicit RowReader(const Statement& statement) : statement_(statement) {}

    void integer(std::int64_t& out) { read(out, read_integer); }
    // Texts are read straight into their fields, without a temporary per column.
    void text(std::string& out) { read_into(out, read_text_into); }
    void optional_text(std::optional<std::string>& out) { read_into(out, read_optional_text_into); }
    void flag(bool& out) { read(out, read_flag); }

    template <class Record> [[nodiscard]] std::expected<Record, EngineError> finish(Record record) {
        if (error_) {
            return std::unexpected(std::move(*error_));
        }
        return record;
    }
    // The same for a record filled in place.
    [[nodiscard]] std::expected<void, EngineError> finish() {
        if (error_) {
            return std::unexpected(std::move(*error_));
        }
        return {};
    }

private:
    template <class T, class Read> void read(T& out, Read read_column) {
        const int index = next_++;
        if (error_) {
            return;
        }
        auto value = read_column(statement_, index);
        if (value) {
            out = std::move(*value);
        } else {
            error_ = std::move(value.error());
        }
    }

    template <class T, class Read> void read_into(T& out, Read read_column) {
        const int index = next_++;
        if (error_) {
            return;
        }
        if (auto read = read_column(statement_, index, out); !read) {
            error_ = std::move(read.error());
        }
    }

    const Statement& statement_;
    int next_ = 0;
    std::optional<EngineError> error_;
};

[[nodiscard]] std::expected<MasterConfig, EngineError> map_master_config_columns(const Statement& statement) {
    MasterConfig m;
    RowReader row(statement);
    row.integer(m.id);
    row.text(m.salt);
    row.text(m.iv);
    row.text(m.master_password_hash);
    row.text(m.otp_secret_encrypted);
    row.text(m.otp_backup_codes);
    row.integer(m.created_at);
    row.integer(m.updated_at);
    return row.finish(std::move(m));
}

[[nodiscard]] std::expected<void, EngineError> map_credential_row(const Statement& statement,
                                                                  CredentialEncrypted& c) {
    RowReader row(statement);
    row.integer(c.id);
    row.text(c.service);
    row.text(c.username_encrypted);
    row.text(c.password_encrypted);
    row.optional_text(c.url_encrypted);
    row.optional_text(c.notes_encrypted);
    row.flag(c.favorite);
    row.optional_text(c.collection);
    row.integer(c.created_at);
    row.integer(c.updated_at);
    return row.finish();
}

[[nodiscard]] std::expected<void, EngineError> map_collection_row(const Statement& statement, Collection& c) {
    RowReader row(statement);
    row.integer(c.id);
    row.text(c.name);
    // Required although the column allows NULL: a NULL colour makes the row unreadable.
    row.text(c.color);
    row.integer(c.created_at);
    return row.finish();
}

} // namespace

std::expected<std::int64_t, EngineError> read_integer(const Statement& statement, int index) {
    const StorageClass found = storage_class_of(statement, index);
    if (found != StorageClass::Integer) {
        return std::unexpected(invalid_type(statement, index, found));
    }
    return static_cast<std::int64_t>(sqlite3_column_int64(statement.get(), index));
}

std::expected<void, EngineError> read_text_into(const Statement& statement, int index, std::string& out) {
    const StorageClass found = storage_class_of(statement, index);
    if (found != StorageClass::Text) {
        return std::unexpected(invalid_type(statement, index, found));
    }
    return text_into(statement, index, out);
}

std::expected<void, EngineError> read_optional_text_into(const Statement& statement, int index,
                                                         std::optional<std::string>& out) {
    const StorageClass found = storage_class_of(statement, index);
    if (found == StorageClass::Null) {
        out.reset();
        return {};
    }
    if (found != StorageClass::Text) {
        return std::unexpected(invalid_type(statement, index, found));
    }
    // A text already there keeps its storage for the new one.
    return text_into(statement, index, out ? *out : out.emplace());
}

std::expected<bool, EngineError> read_flag(const Statement& statement, int index) {
    auto value = read_integer(statement, index);
    if (!value) {
        return std::unexpected(std::move(value.error()));
    }
    return *value != 0;
}

std::expected<MasterConfig, EngineError> map_master_config_row(Statement& statement) {
    if (auto bound = bind_all(statement, {}); !bound) {
        return std::unexpected(std::move(bound.error()));
    }
    return read_single_row(statement, map_master_config_columns);
}

std::expected<bool, EngineError> map_favorite_row(Statement& statement, std::int64_t id) {
    const BindValue values[] = {id};
    if (auto bound = bind_all(statement, values); !bound) {
        return std::unexpected(std::move(bound.error()));
    }
    return read_single_row(statement, [](const Statement& row) { return read_flag(row, 0); });
}

std::expected<std::int64_t, EngineError> map_count_row(Statement& statement) {
    if (auto bound = bind_all(statement, {}); !bound) {
        return std::unexpected(std::move(bound.error()));
    }
    return read_single_row(statement, [](const Statement& row) { return read_integer(row, 0); });
}

std::expected<std::vector<CredentialEncrypted>, EngineError> collect_credentials(Statement& statement,
                                                                                 std::size_t expected_rows) {
    return read_all_rows<CredentialEncrypted>(statement, map_credential_row, expected_rows);
}

std::expected<void, EngineError>
visit_credentials(Statement& statement, CredentialEncrypted& row,
                  const std::function<void(const CredentialEncrypted&)>& visit) {
    return step_every_row(statement, [&](const Statement& current) -> std::expected<void, EngineError> {
        if (auto read = map_credential_row(current, row); !read) {
            return read;
        }
        visit(row);
        return {};
    });
}

std::expected<std::vector<Collection>, EngineError> collect_collections(Statement& statement) {
    return read_all_rows<Collection>(statement, map_collection_row, 0);
}

} // namespace brindlex::database
