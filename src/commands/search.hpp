#pragma once

#include "commands/records.hpp"

#include <string_view>

namespace brindlex::commands {

// Whether the record's lower-cased service contains `lowered_query` as one contiguous run.
bool service_matches(std::string_view lowered_query, const CredentialPlaintext& record);

} // namespace brindlex::commands
