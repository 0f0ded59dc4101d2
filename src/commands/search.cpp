#include "commands/search.hpp"

#include "commands/commands.hpp"
#include "commands/session_locks.hpp"
#include "commands/text_case.hpp"

namespace brindlex::commands {

bool service_matches(LowerCaser& caser, std::string_view lowered_query, const CredentialPlaintext& record) {
    return caser.lower(record.service).find(lowered_query) != std::string_view::npos;
}

bool service_matches(std::string_view lowered_query, const CredentialPlaintext& record) {
    LowerCaser caser;
    return service_matches(caser, lowered_query, record);
}

CommandResult<std::vector<CredentialPlaintext>> cmd_search_credentials(std::string query, AppState& state) {
    auto open = lock_session_if_open(state);
    if (!open) {
        return refuse(open.error());
    }
    auto& session = *open;
    LowerCaser caser;
    const std::string lowered_query(caser.lower(query));
    std::vector<CredentialPlaintext> found;
    for (const CredentialPlaintext& record : session->credential_cache) {
        if (service_matches(caser, lowered_query, record)) {
            found.push_back(record);
        }
    }
    return found;
}

} // namespace brindlex::commands
