// One HTTP GET with its own request state (open connections are reused between calls), the body
// decoded to UTF-8 text. Blocking: call it from a worker thread. Thread-safe once initHttp() has run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "origins.h"
#include "result.h"

namespace vantrell {

inline constexpr uint64_t kDefaultFetchTimeoutMs = 10000;
// The largest body read (after content decoding); a preview page is well below it.
inline constexpr size_t kMaxFetchBodyBytes = 16 * 1024 * 1024;
inline constexpr const char* kFetchUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36";

// Process-wide HTTP set-up (the connections kept between calls); call once from the main thread
// before any fetch.
void initHttp();

// Fetches `url`; the time limit covers the whole exchange. The status code is not examined.
// Bodies sent gzip-, brotli-, deflate- or zstd-encoded are decoded; a body larger than
// kMaxFetchBodyBytes fails the call, and so does a redirect back to an address already visited
// (at once, as a request error). Errors read "<kind> for url (<url>)".
// With `allowed`, a URL on another origin is refused before any request, and so is a redirect to
// another origin before it is followed. `maxBytes` lowers the body limit for this call.
Result<std::string> fetchText(const std::string& url, std::optional<uint64_t> timeoutMs,
                              const OriginSet* allowed = nullptr, std::optional<uint64_t> maxBytes = std::nullopt);

}  // namespace vantrell
