#include "origins.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "config.h"

namespace vantrell {
namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string value = text;
    curl_free(text);
    return value;
}

struct WebParts {
    std::string scheme;
    std::string host;
    std::string port;
};

std::optional<WebParts> webParts(std::string_view url) {
    // Text with blanks or control characters is no URL of ours, whatever a lenient parser makes of it.
    if (url.empty() ||
        std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
        return std::nullopt;
    std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    auto scheme = part(parsed.get(), CURLUPART_SCHEME);
    auto host = part(parsed.get(), CURLUPART_HOST);
    auto port = part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port || host->empty()) return std::nullopt;
    std::string schemeText = lower(*scheme);
    if (schemeText != "http" && schemeText != "https") return std::nullopt;
    return WebParts{schemeText, lower(*host), *port};
}

}  // namespace

std::optional<std::string> webOrigin(std::string_view url) {
    auto parts = webParts(url);
    if (!parts) return std::nullopt;
    return parts->scheme + "://" + parts->host + ":" + parts->port;
}

bool isLoopbackHost(std::string_view host) {
    std::string name = lower(std::string(host));
    if (name == "localhost" || name == "::1" || name == "[::1]") return true;
    // 127.x.y.z, four decimal parts.
    if (name.rfind("127.", 0) != 0) return false;
    int parts = 0;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('.', start);
        if (end == std::string::npos) end = name.size();
        std::string_view piece(name.data() + start, end - start);
        if (piece.empty() || piece.size() > 3 ||
            !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(piece)) > 255)
            return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

bool isSecureWebUrl(std::string_view url) {
    auto parts = webParts(url);
    if (!parts) return false;
    return parts->scheme == "https" || isLoopbackHost(parts->host);
}

OriginSet::OriginSet(const std::vector<std::string>& urls) {
    for (const auto& url : urls)
        if (auto origin = webOrigin(url))
            if (std::find(m_origins.begin(), m_origins.end(), *origin) == m_origins.end()) m_origins.push_back(*origin);
}

bool OriginSet::contains(std::string_view url) const {
    auto origin = webOrigin(url);
    return origin && std::find(m_origins.begin(), m_origins.end(), *origin) != m_origins.end();
}

bool isChannelPageOf(std::string_view previewOrigin, std::string_view url) {
    std::string prefix = std::string(previewOrigin) + "/s/";
    if (previewOrigin.empty() || url.size() <= prefix.size() || url.size() > prefix.size() + 64 ||
        url.substr(0, prefix.size()) != prefix)
        return false;
    std::string_view name = url.substr(prefix.size());
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

namespace {

// Where the preview pages' pictures and videos live.
constexpr const char* kPreviewMediaHosts = "https://telesco.pe https://*.telesco.pe https://*.cdn-telegram.org";

// A source expression for the origin of `url`, as the policy writes it ("https://t.me").
std::string sourceOf(const std::string& url) {
    auto parts = webParts(url);
    if (!parts) return {};
    bool defaultPort =
        (parts->scheme == "https" && parts->port == "443") || (parts->scheme == "http" && parts->port == "80");
    return " " + parts->scheme + "://" + parts->host + (defaultPort ? "" : ":" + parts->port);
}

}  // namespace

std::string pageSecurityPolicy(const AppConfig& config) {
    const std::string self = "'self' app://localhost";
    const std::string media = self + " data: blob:" + sourceOf(config.previewOrigin) + " " + kPreviewMediaHosts +
                              sourceOf("https://" + config.staticHost);
    return "default-src " + self + "; script-src " + self + "; style-src " + self + " 'unsafe-inline'; img-src " +
           media + "; media-src " + media + "; font-src " + self + " data:; connect-src " + self + "; frame-src " +
           self + " https:" + sourceOf(config.guideUrl) + sourceOf(config.dataServer) + "; worker-src " + self +
           "; object-src 'none'; form-action 'none'";
}

OriginSet fetchOrigins(const AppConfig& config) {
    return OriginSet({config.previewOrigin, config.dataServer, "https://" + config.staticHost});
}

}  // namespace vantrell
