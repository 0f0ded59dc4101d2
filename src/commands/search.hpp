#pragma once

#include "commands/records.hpp"
#include "commands/text_case.hpp"

#include <string_view>

namespace brindlex::commands {

// Whether the record's lower-cased service contains `lowered_query` as one contiguous run.
bool service_matches(std::string_view lowered_query, const CredentialPlaintext& record);

// The same, lowering the service with `caser`, so that a search over a list opens one case map.
bool service_matches(LowerCaser& caser, std::string_view lowered_query, const CredentialPlaintext& record);

} // namespace brindlex::commands
