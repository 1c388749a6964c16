#include "http_fetch.h"

#include <curl/curl.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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
    bool headersDone = false;             // the final response's header block has arrived
    size_t maxBody = kMaxFetchBodyBytes;  // the caller's limit, never above kMaxFetchBodyBytes
    bool tooLarge = false;                // reading stopped at maxBody
    // Redirects: where the current response came from, and every address visited so far.
    std::unique_ptr<CURLU, CurlUrlDeleter> current;
    std::vector<std::string> visited;
    int status = 0;
    bool loop = false;  // a redirect led back to an address already visited
    const OriginSet* allowed = nullptr;
    bool foreign = false;  // a redirect led to an origin outside `allowed`
};

// The address `url` names, without its fragment (which never reaches the server).
std::string addressOf(CURLU* url) {
    std::unique_ptr<CURLU, CurlUrlDeleter> copy(curl_url_dup(url));
    if (!copy) return {};
    curl_url_set(copy.get(), CURLUPART_FRAGMENT, nullptr, 0);
    char* text = nullptr;
    if (curl_url_get(copy.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return {};
    std::string address = text;
    curl_free(text);
    return address;
}

std::string_view trimmed(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.remove_suffix(1);
    return value;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    exchange->headersDone = true;
    if (size * count > exchange->maxBody - exchange->body.size()) {
        exchange->tooLarge = true;
        return 0;  // libcurl stops the transfer
    }
    exchange->body.append(data, size * count);
    return size * count;
}

// A redirect's target; false (stop the transfer) when it leads back to an address already visited
// or away from the allowed origins.
bool followRedirect(Exchange& exchange, std::string_view location) {
    if (!exchange.current || location.empty()) return true;
    // Setting a relative reference on the current address resolves it, as libcurl will.
    if (curl_url_set(exchange.current.get(), CURLUPART_URL, std::string(location).c_str(), 0) != CURLUE_OK) {
        // libcurl reports what it cannot follow; with an allowed set, nothing unchecked is followed.
        if (!exchange.allowed) return true;
        exchange.foreign = true;
        return false;
    }
    std::string next = addressOf(exchange.current.get());
    if (exchange.allowed && !exchange.allowed->contains(next)) {
        exchange.foreign = true;
        return false;
    }
    for (const auto& seen : exchange.visited)
        if (seen == next) {
            exchange.loop = true;
            return false;
        }
    exchange.visited.push_back(std::move(next));
    return true;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {  // a new response (after a redirect) starts afresh
        exchange->contentType.clear();
        exchange->headersDone = false;
        auto space = line.find(' ');
        exchange->status =
            space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    } else if (line == "\r\n" || line == "\n") {
        exchange->headersDone = true;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        std::string name(line.substr(0, colon));
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "content-type") {
            exchange->contentType = std::string(trimmed(line.substr(colon + 1)));
        } else if (name == "content-length") {
            // Room for the whole body at once, so that it is not copied again as it grows.
            unsigned long long length =
                std::strtoull(std::string(trimmed(line.substr(colon + 1))).c_str(), nullptr, 10);
            if (length > 0 && length <= exchange->maxBody) exchange->body.reserve(static_cast<size_t>(length));
        } else if (name == "location" && exchange->status >= 300 && exchange->status < 400) {
            if (!followRedirect(*exchange, trimmed(line.substr(colon + 1)))) return 0;
        }
    }
    return size * count;
}

// "error reading a response body larger than 16 MiB" (or "… than 1536 KiB" for a limit of no whole MiB).
std::string tooLargeKind(size_t limit) {
    std::string size =
        limit % (1 << 20) == 0 ? std::to_string(limit >> 20) + " MiB" : std::to_string(limit >> 10) + " KiB";
    return "error reading a response body larger than " + size;
}

Error failure(std::string_view kind, const std::string& url) {
    return Error{std::string(kind) + " for url (" + url + ")"};
}

// Open connections kept between calls, so that a page fetched from a host the application read a
// moment ago does not pay for a new connection (TCP and TLS hand-shakes). Only connections and
// resolved names are shared: no cookie, cache or header passes from one call to another.
struct ConnectionShare {
    CURLSH* handle = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];
};

ConnectionShare& connectionShare() {
    static ConnectionShare share;
    return share;
}

void lockShared(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<ConnectionShare*>(user)->locks[data].lock();
}

void unlockShared(CURL*, curl_lock_data data, void* user) {
    static_cast<ConnectionShare*>(user)->locks[data].unlock();
}

}  // namespace

void initHttp() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    ConnectionShare& share = connectionShare();
    if (share.handle) return;
    share.handle = curl_share_init();
    if (!share.handle) return;  // every call then opens its own connection
    curl_share_setopt(share.handle, CURLSHOPT_LOCKFUNC, lockShared);
    curl_share_setopt(share.handle, CURLSHOPT_UNLOCKFUNC, unlockShared);
    curl_share_setopt(share.handle, CURLSHOPT_USERDATA, &share);
    curl_share_setopt(share.handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share.handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

Result<std::string> fetchText(const std::string& url, std::optional<uint64_t> timeoutMs, const OriginSet* allowed,
                              std::optional<uint64_t> maxBytes) {
    // Parse first: a URL that does not parse has no "for url" part, like any builder failure.
    std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return Error{"builder error: relative URL without a base or malformed URL"};
    char* scheme = nullptr;
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
    std::string schemeText = scheme ? scheme : "";
    curl_free(scheme);
    if (schemeText != "http" && schemeText != "https") return failure("builder error", url);
    if (allowed && !allowed->contains(addressOf(parsed.get()))) return failure("origin not allowed", url);

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return failure("builder error", url);

    uint64_t limit = timeoutMs.value_or(kDefaultFetchTimeoutMs);
    // libcurl reads 0 as "no limit"; a zero limit means "fail at once" here.
    long curlLimit = limit == 0 ? 1 : (limit > static_cast<uint64_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(limit));

    Exchange exchange;
    exchange.allowed = allowed;
    if (maxBytes && *maxBytes < kMaxFetchBodyBytes) exchange.maxBody = static_cast<size_t>(*maxBytes);
    exchange.current.reset(curl_url_dup(parsed.get()));
    exchange.visited.push_back(addressOf(parsed.get()));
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
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // every encoding this libcurl can decode
    // A declared length over the limit fails before the body is read.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(exchange.maxBody));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
    if (CURLSH* share = connectionShare().handle) curl_easy_setopt(h, CURLOPT_SHARE, share);

    CURLcode code = curl_easy_perform(h);
    if (exchange.loop) return failure("error sending request", url);
    if (exchange.foreign) return failure("redirect to another origin refused", url);
    if (exchange.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return failure(tooLargeKind(exchange.maxBody), url);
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
