/*
 * Connects WebKit's custom-scheme requests to the app's asset answer. register_app_scheme
 * registers the static answer callback, passing a pointer to the caller's AssetAnswer as its data,
 * and marks the scheme secure and CORS-enabled. Each request then asks that function for a
 * response by URI. WebKit gets back a stream over the body, with its status and headers.
 */
#include "shell/gtk/app_scheme.h"

#include <libsoup/soup.h>
#include <strings.h>

#include <string>

#include "shell/gtk/gobject_ptr.h"

namespace tarnwick::shell::gtk {

namespace {

void answer(WebKitURISchemeRequest* request, gpointer data) {
  // The data pointer is the AssetAnswer given at registration; nothing here copies it, hence the
  // lifetime rule in the header.
  const auto& answer_of = *static_cast<const AssetAnswer*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // A request that reports no URI is answered for the empty text.
  auto response = answer_of(uri ? uri : "");
  const auto size = static_cast<gint64>(response.body.size());
  // The bytes move into GLib's keeping with the body's own buffer.
  auto* body = new std::string(std::move(response.body));
  // GLib calls the free function when the last reference to the bytes goes, and that deletes the
  // string. Until then the stream reads straight from the string's buffer, without a copy.
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      body);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  // The stream holds its own reference to the bytes, so dropping this one leaves them alive.
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> answer(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    // A Content-Type header in any letter case also sets the response's content type, and is still
    // appended with the other headers.
    if (strcasecmp(name.c_str(), "content-type") == 0) {
      webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes them
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AssetAnswer& answer_of) {
  const std::string scheme(PAGE_SCHEME);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer,
                                         const_cast<AssetAnswer*>(&answer_of), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace tarnwick::shell::gtk
