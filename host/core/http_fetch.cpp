#include "http_fetch.h"

#include <curl/curl.h>

#include <climits>
#include <memory>

#include "charset.h"

namespace vantrell {
namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct Exchange {
    std::string body;
    std::string contentType;
    bool headersDone = false;  // the final response's header block has arrived
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    exchange->headersDone = true;
    exchange->body.append(data, size * count);
    return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {  // a new response (after a redirect) starts afresh
        exchange->contentType.clear();
        exchange->headersDone = false;
    } else if (line == "\r\n" || line == "\n") {
        exchange->headersDone = true;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        std::string name(line.substr(0, colon));
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "content-type") {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
                value.remove_suffix(1);
            exchange->contentType = std::string(value);
        }
    }
    return size * count;
}

Error failure(const char* kind, const std::string& url) {
    return Error{std::string(kind) + " for url (" + url + ")"};
}

}  // namespace

void initHttp() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

Result<std::string> fetchText(const std::string& url, std::optional<uint64_t> timeoutMs) {
    // Parse first: a URL that does not parse has no "for url" part, like any builder failure.
    std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return Error{"builder error: relative URL without a base or malformed URL"};
    char* scheme = nullptr;
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
    std::string schemeText = scheme ? scheme : "";
    curl_free(scheme);
    if (schemeText != "http" && schemeText != "https") return failure("builder error", url);

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return failure("builder error", url);

    uint64_t limit = timeoutMs.value_or(kDefaultFetchTimeoutMs);
    // libcurl reads 0 as "no limit"; a zero limit means "fail at once" here.
    long curlLimit = limit == 0 ? 1 : (limit > static_cast<uint64_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(limit));

    Exchange exchange;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_CURLU, parsed.get());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, kFetchUserAgent);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, curlLimit);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange);

    CURLcode code = curl_easy_perform(h);
    switch (code) {
        case CURLE_OK:
            return decodeBody(exchange.body, exchange.contentType);
        case CURLE_TOO_MANY_REDIRECTS:
            return failure("error following redirect", url);
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return failure("builder error", url);
        default:
            // Once the answer's headers are in, a failure (or the time limit) hit the body.
            return failure(exchange.headersDone ? "error decoding response body" : "error sending request", url);
    }
}

}  // namespace vantrell
