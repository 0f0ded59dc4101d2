#pragma once

#include <string>
#include <string_view>

namespace brindlex::shell {

// The name of the web view's message handler the page posts to.
inline constexpr std::string_view message_handler_name = "ipc";

// The page script injected at document start into the top frame: it defines `__APP_IPC__`, which
// posts one request as text with the token, and sends the page-load notice. Without `compositing`
// it also marks the root element with data-backdrop-blur="off".
std::string channel_script(std::string_view ipc_token, bool compositing);

} // namespace brindlex::shell
