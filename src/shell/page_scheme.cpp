#include "shell/page_scheme.hpp"

#include "channel/page_origin.hpp"
#include "shell/runtime.hpp"

#include <libsoup/soup.h>
#include <string>

namespace brindlex::shell {

namespace {

void finish_with_error(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* text) {
    GError* error = g_error_new_literal(G_IO_ERROR, code, text);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
    auto& runtime = *static_cast<Runtime*>(data);
    const char* address = webkit_uri_scheme_request_get_uri(request);
    if (address == nullptr || !channel::is_own_origin(address)) {
        const std::string refusal = "only " + std::string(channel::own_origin) + "/ is served";
        g_warning("refused a page request for %s: %s", address ? address : "", refusal.c_str());
        finish_with_error(request, G_IO_ERROR_PERMISSION_DENIED, refusal.c_str());
        return;
    }
    std::optional<PageResponse> answer = runtime.context.pages(address);
    if (!answer) {
        finish_with_error(request, G_IO_ERROR_NOT_FOUND, "no such page");
        return;
    }
    GBytes* bytes = g_bytes_new(answer->body.data(), answer->body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer->body.size())));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), answer->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer->headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes the headers over
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

} // namespace

void register_page_scheme(Runtime& runtime) {
    const std::string scheme(channel::own_scheme);
    webkit_web_context_register_uri_scheme(runtime.web_context.get(), scheme.c_str(), on_page_request,
                                           &runtime, nullptr);
}

} // namespace brindlex::shell
