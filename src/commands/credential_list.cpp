/*
 * Every way the list gives up memory goes through a wipe first: growth is done by hand in
 * make_room_for_one rather than by push_back's own reallocation, and release wipes each record
 * before freeing it.
 */
#include "commands/credential_list.hpp"

#include "commands/secret_text.hpp"

namespace brindlex::commands {

void wipe_credential(CredentialPlaintext& record) {
    wipe_text(record.username);
    wipe_text(record.password);
    if (record.url) {
        wipe_text(*record.url);
    }
    if (record.notes) {
        wipe_text(*record.notes);
    }
}

void release_credentials(std::vector<CredentialPlaintext>& list) {
    for (CredentialPlaintext& record : list) {
        wipe_credential(record);
    }
    // Swapping with an empty vector frees the storage itself, whereas clear() would keep it.
    std::vector<CredentialPlaintext>().swap(list);
}

void make_room_for_one(std::vector<CredentialPlaintext>& list) {
    if (list.size() == list.capacity()) {
        std::vector<CredentialPlaintext> grown;
        // An empty list starts with eight slots, and a full list of 8 moves to 16.
        grown.reserve(list.empty() ? 8 : list.size() * 2);
        for (CredentialPlaintext& listed : list) {
            grown.push_back(std::move(listed));
        }
        release_credentials(list);
        list.swap(grown);
    }
}

void append_credential(std::vector<CredentialPlaintext>& list, CredentialPlaintext record) {
    make_room_for_one(list);
    list.push_back(std::move(record));
    wipe_credential(record);
}

} // namespace brindlex::commands
