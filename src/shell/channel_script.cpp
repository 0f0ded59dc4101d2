#include "shell/channel_script.hpp"

#include "channel/request_reader.hpp"

#include <nlohmann/json.hpp>

namespace brindlex::shell {

namespace {

// Without compositing WebKit paints no background blur: the page then draws its glass surfaces
// opaque instead of letting the text beneath run into theirs. Document-start scripts run once the
// root element exists, before the stylesheet applies.
constexpr std::string_view flat_glass_script =
    "document.documentElement.setAttribute('data-backdrop-blur', 'off');\n";

} // namespace

// The token lives only in this closure and is joined to the request text with the + operator; it is
// never a property of an object, the argument of a page-reachable function or the receiver of a
// method, so no getter, setter, toJSON or patched prototype of the page can observe it. Everything
// the script calls later is captured before any page script runs.
std::string channel_script(std::string_view ipc_token, bool compositing) {
    // The start of every posted text, `{"__APP_IPC_TOKEN__":"<token>"`, as a script string literal.
    const std::string head_text = "{" + nlohmann::json(std::string(channel::token_key)).dump() + ":" +
                                  nlohmann::json(std::string(ipc_token)).dump();
    const std::string head = nlohmann::json(head_text).dump();
    const std::string handler = nlohmann::json(std::string(message_handler_name)).dump();
    return R"JS((function () {
  'use strict';
  var handler = window.webkit.messageHandlers[)JS" +
           handler + R"JS(];
  var post = handler.postMessage.bind(handler);
  var stringify = JSON.stringify;
  var apply = Reflect.apply;
  var slice = String.prototype.slice;
  var head = )JS" +
           head + R"JS(;
  function send(request) {
    var body = stringify(request);
    if (typeof body !== 'string' || body[0] !== '{') {
      // Not an object: posted as it is, without the token, and refused by the native side.
      post(typeof body === 'string' ? body : 'null');
      return;
    }
    post(body === '{}' ? head + '}' : head + ',' + apply(slice, body, [1]));
  }
  Object.defineProperty(window, '__APP_IPC__', {
    value: send, enumerable: false, writable: false, configurable: false
  });
  post(head + ',"cmd":"__initialized","callback":0,"error":0,"url":' + stringify(String(window.location.href)) + '}');
})();
)JS" + (compositing ? std::string() : std::string(flat_glass_script));
}

} // namespace brindlex::shell
