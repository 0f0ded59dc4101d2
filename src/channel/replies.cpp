#include "channel/replies.hpp"

#include "channel/json_writer.hpp"
#include "channel/reply_script.hpp"

#include <utility>

namespace brindlex::channel {
namespace {

// Writes the success or error value straight into the reply script and sends it.
template <class Write> void send_written(ReplyMeans means, bool success, std::size_t size_hint, Write write) {
    if (!means.usable()) {
        return;
    }
    ReplyScriptBuilder script(success ? means.callback() : means.error(), size_hint);
    JsonWriter writer(script.json());
    write(writer);
    means.deliver(std::move(script).finish());
}

void send_error(ReplyMeans means, const ErrorValue& error) {
    send_written(std::move(means), false, error.text().size() + 2,
                 [&](JsonWriter& writer) { writer.string(error.text()); });
}

template <class T, class Write>
void reply_with(ReplyMeans means, const Outcome<T>& outcome, std::size_t size_hint, Write write) {
    if (!outcome) {
        send_error(std::move(means), outcome.error());
        return;
    }
    send_written(std::move(means), true, size_hint, [&](JsonWriter& writer) { write(writer, *outcome); });
}

template <class Record> std::size_t list_size_estimate(const std::vector<Record>& records) {
    std::size_t size = 2;
    for (const Record& record : records) {
        size += size_estimate(record) + 1;
    }
    return size + size / 16; // room for escapes
}

// A list reply: the records' JSON forms in list order. The list is released once written.
template <class Record> void reply_list(ReplyMeans means, Outcome<std::vector<Record>> outcome) {
    const std::size_t hint = outcome ? list_size_estimate(*outcome) : 0;
    reply_with(std::move(means), outcome, hint,
               [](JsonWriter& writer, const std::vector<Record>& records) { write_list(writer, records); });
}

} // namespace

void reply_collections(ReplyMeans means, Outcome<std::vector<commands::Collection>> outcome) {
    reply_list(std::move(means), std::move(outcome));
}

void reply_credentials(ReplyMeans means, Outcome<std::vector<commands::CredentialPlaintext>> outcome) {
    reply_list(std::move(means), std::move(outcome));
}

void reply_lent_credentials(ReplyMeans means, Outcome<commands::LentCredentials> outcome) {
    const std::size_t hint = outcome ? list_size_estimate(outcome->list()) : 0;
    reply_with(
        std::move(means), outcome, hint,
        [](JsonWriter& writer, const commands::LentCredentials& lent) { write_list(writer, lent.list()); });
}

void reply_collection_counts(ReplyMeans means, Outcome<std::vector<commands::CollectionCount>> outcome) {
    reply_list(std::move(means), std::move(outcome));
}

void reply_text(ReplyMeans means, Outcome<std::string> outcome) {
    reply_with(std::move(means), outcome, outcome ? outcome->size() + 2 : 0,
               [](JsonWriter& writer, const std::string& text) { writer.string(text); });
}

void reply_credential(ReplyMeans means, Outcome<commands::CredentialPlaintext> outcome) {
    reply_with(std::move(means), outcome, outcome ? size_estimate(*outcome) : 0,
               [](JsonWriter& writer, const commands::CredentialPlaintext& record) {
                   write_record(writer, record);
               });
}

void reply_flag(ReplyMeans means, Outcome<bool> outcome) {
    reply_with(std::move(means), outcome, 5, [](JsonWriter& writer, bool flag) { writer.boolean(flag); });
}

void reply_null(ReplyMeans means, Outcome<void> outcome) {
    if (!outcome) {
        send_error(std::move(means), outcome.error());
        return;
    }
    send_written(std::move(means), true, 4, [](JsonWriter& writer) { writer.null(); });
}

void reply_id(ReplyMeans means, Outcome<std::int64_t> outcome) {
    reply_with(std::move(means), outcome, 20,
               [](JsonWriter& writer, std::int64_t id) { writer.integer(id); });
}

ErrorValue error_reply_value(std::string text) {
    return ErrorValue(std::move(text));
}

void send_error_reply(ReplyMeans means, ErrorValue error) {
    send_error(std::move(means), error);
}

void reject(ReplyMeans means, std::string_view text) {
    send_written(std::move(means), false, text.size() + 2, [&](JsonWriter& writer) { writer.string(text); });
}

} // namespace brindlex::channel
