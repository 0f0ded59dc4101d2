#pragma once

// The program's own page origin, brindlex://localhost: spelled and checked here alone. The shell
// serves the embedded page there and shows, and injects its channel script into, nothing else; the
// page service answers only addresses there; the channel answers only messages from pages there.

#include <string_view>

namespace brindlex::channel {

// Scheme and host only: no user part, no port, no closing "/".
inline constexpr std::string_view own_origin = "brindlex://localhost";
// The scheme the shell registers for it.
inline constexpr std::string_view own_scheme = own_origin.substr(0, own_origin.find(':'));

// The "scheme://authority" start of an address (up to the first "/", "?" or "#" after "://"), or
// empty when the address has no "://" after a scheme.
std::string_view origin_of(std::string_view address);

// True when the address is on the own origin: it starts with own_origin, byte for byte, and ends
// there or goes on with "/", "?" or "#". A user part, a port (an empty one too), another letter case
// or a percent escape in the host all make another origin.
bool is_own_origin(std::string_view address);

} // namespace brindlex::channel
