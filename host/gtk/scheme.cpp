#include "scheme.h"

#include <libsoup/soup.h>

#include "../core/assets.h"

namespace vantrell {
namespace {

// A response's headers: its type, and for a page the security policy it runs under. No
// Access-Control-Allow-Origin: the application's files are for its own pages alone.
SoupMessageHeaders* responseHeaders(const char* contentType, const std::string* policy) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Pages read the type back from the headers, so set them too.
    soup_message_headers_append(headers, "Content-Type", contentType);
    if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    return headers;
}

// An empty answer with a status, for a data file the built-in set does not hold.
void finishNotFound(WebKitURISchemeRequest* request) {
    GInputStream* stream = g_memory_input_stream_new();
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, 0);
    webkit_uri_scheme_response_set_status(response, 404, "Not Found");
    webkit_uri_scheme_response_set_content_type(response, "text/plain");
    webkit_uri_scheme_response_set_http_headers(response, responseHeaders("text/plain", nullptr));  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void serveRequest(WebKitURISchemeRequest* request, gpointer data) {
    const auto* policy = static_cast<const std::string*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto asset = AssetTable::builtIn().lookup(path ? path : "");
    if (!asset && isDataPath(path ? path : "")) {
        finishNotFound(request);
        return;
    }
    if (!asset) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset table: no index.html");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    gsize size = asset->body.size();
    GBytes* bytes = g_bytes_new(asset->body.data(), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, asset->contentType.c_str());
    bool page = asset->contentType.rfind("text/html", 0) == 0;
    webkit_uri_scheme_response_set_http_headers(
        response, responseHeaders(asset->contentType.c_str(), page ? policy : nullptr));  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

void registerAppScheme(WebKitWebContext* context, std::string pagePolicy) {
    auto* policy = new std::string(std::move(pagePolicy));
    webkit_web_context_register_uri_scheme(context, kAppScheme, serveRequest, policy,
                                           [](gpointer data) { delete static_cast<std::string*>(data); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace vantrell
