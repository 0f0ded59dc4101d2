#include "commands/commands.hpp"
#include "commands/decryption.hpp"
#include "commands/open_session.hpp"
#include "commands/text_case.hpp"

namespace brindlex::commands {

CommandResult<std::vector<CredentialPlaintext>> cmd_search_credentials(std::string query, AppState& state) {
    auto open = lock_open_session(state);
    if (!open) {
        return refuse(open.error());
    }
    auto& session = *open;
    const std::string lowered_query = lower_case(query);
    std::vector<CredentialPlaintext> found;
    for (const CredentialPlaintext& record : session->credential_cache) {
        if (service_matches(lowered_query, record)) {
            found.push_back(record);
        }
    }
    return found;
}

} // namespace brindlex::commands
