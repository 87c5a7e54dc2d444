/*
 * Serves the embedded page under the application's own scheme. `register_app_scheme` installs a
 * handler that answers each request from the asset table through `serve_asset`, and it marks the
 * scheme as secure and CORS-enabled. `is_app_uri` tells whether a URI belongs to the app origin.
 */
#include "shell/uri_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "shell/assets.h"

namespace corvantis::shell {
namespace {

void answer(WebKitURISchemeRequest* request, const AssetTable& assets) {
  // The path is percent-decoded, so `/my%20file.css` is looked up as `/my file.css`. A decoding
  // failure gives an empty path.
  gchar* decoded = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr);
  const std::string path = decoded ? decoded : "";
  g_free(decoded);
  auto served = serve_asset(assets, path);
  // A lookup failure ends the request with a not-found error that carries the text from
  // `serve_asset`.
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes are moved to the heap, and the GBytes free function deletes them, so the body is
  // never copied and lives as long as the stream needs it.
  auto* bytes = new std::string(std::move(served->bytes));
  GBytes* body = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                            [](gpointer data) { delete static_cast<std::string*>(data); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, std::string(served->media_type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(served->media_type).c_str());
  // Cross-origin reads are allowed only from the app origin, and `no-cache` makes each load ask
  // the handler again.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kOrigin).c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Only the local references are released here; the request holds what it still needs.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

}  // namespace

// The table is passed without a destroy function and is not copied, so it must outlive the
// context.
void register_app_scheme(WebKitWebContext* context, const AssetTable& assets) {
  const std::string scheme(kScheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer data) { answer(request, *static_cast<const AssetTable*>(data)); },
      const_cast<AssetTable*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

bool is_app_uri(std::string_view uri) {
  const std::string prefix = std::string(kOrigin) + "/";
  return uri.starts_with(prefix) || uri == kOrigin;
}

}  // namespace corvantis::shell
