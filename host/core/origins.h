// Web origins: which host a URL reaches, and the set of origins the application reads from.
// URLs are parsed by libcurl, the same parser the fetches use, so what is checked is what is
// fetched. Platform-neutral; safe to call from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrell {

struct AppConfig;

// "scheme://host:port" of an absolute http or https URL, in lower case and with the port always
// written ("https://t.me:443"); nothing for any other URL or text.
std::optional<std::string> webOrigin(std::string_view url);

// True for "localhost", an address in 127.0.0.0/8 and "::1" (with or without brackets).
bool isLoopbackHost(std::string_view host);

// True for an https URL, or an http URL whose host is a loopback host.
bool isSecureWebUrl(std::string_view url);

// A fixed set of web origins.
class OriginSet {
public:
    OriginSet() = default;
    // Each entry is a URL or an origin; entries that are not http(s) are left out.
    explicit OriginSet(const std::vector<std::string>& urls);

    // True when `url` is an http(s) URL on one of the set's origins.
    bool contains(std::string_view url) const;
    const std::vector<std::string>& origins() const { return m_origins; }

private:
    std::vector<std::string> m_origins;
};

// True when `url` is exactly the preview page of one channel, "<previewOrigin>/s/<username>", as
// the pages write a channel link (a username of letters, digits and underscores).
bool isChannelPageOf(std::string_view previewOrigin, std::string_view url);

// The Content-Security-Policy of the application's pages: scripts only from the application;
// pictures and media from the application, data: and blob: addresses, the preview host, its media
// hosts and the static host; frames for the application's own pages, the guide page and banners
// (web pages of the data's choosing); no plugins.
std::string pageSecurityPolicy(const AppConfig& config);

// The origins whose pages and files fetch_url reads: the preview host, the data server (when it
// is a web server), and the static host.
OriginSet fetchOrigins(const AppConfig& config);

}  // namespace vantrell
