#pragma once

// Replies: every request that reaches the dispatcher is answered through exactly one of these. A reply
// means is moved in and used up, so a second reply for the same request cannot be sent.

#include "channel/error_value.hpp"
#include "channel/request.hpp"
#include "commands/app_state.hpp"
#include "commands/records.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace brindlex::channel {

template <class T> using Outcome = std::expected<T, ErrorValue>;

void reply_collections(ReplyMeans means, Outcome<std::vector<commands::Collection>> outcome);
void reply_credentials(ReplyMeans means, Outcome<std::vector<commands::CredentialPlaintext>> outcome);
// The same reply written from a lent list; the list's mutexes are released once the reply is sent.
void reply_lent_credentials(ReplyMeans means, Outcome<commands::LentCredentials> outcome);
void reply_collection_counts(ReplyMeans means, Outcome<std::vector<commands::CollectionCount>> outcome);
void reply_text(ReplyMeans means, Outcome<std::string> outcome);
void reply_credential(ReplyMeans means, Outcome<commands::CredentialPlaintext> outcome);
void reply_flag(ReplyMeans means, Outcome<bool> outcome);
void reply_null(ReplyMeans means, Outcome<void> outcome);
void reply_id(ReplyMeans means, Outcome<std::int64_t> outcome);

// A body's error text as the value of its error reply.
ErrorValue error_reply_value(std::string text);

// Answers an argument that failed to decode.
void send_error_reply(ReplyMeans means, ErrorValue error);

// The shell's rejection: sends `text` as the error reply (unknown names, refused pages, names the
// shell answers itself).
void reject(ReplyMeans means, std::string_view text);

} // namespace brindlex::channel
