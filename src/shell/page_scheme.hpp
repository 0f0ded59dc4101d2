#pragma once

namespace brindlex::shell {

struct Runtime;

// Serves the context's pages on the own origin (channel/page_origin.hpp) of the runtime's web
// context and refuses every other host, port or user part.
void register_page_scheme(Runtime& runtime);

} // namespace brindlex::shell
