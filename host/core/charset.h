// Turns a response body into UTF-8 text: charset from the Content-Type header (by its WHATWG
// label), a byte-order mark overriding it, malformed sequences replaced by U+FFFD. Never fails.
// Platform-neutral and thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrell {

// The canonical encoding name for a WHATWG label ("latin1" -> "windows-1252"), or nothing.
std::optional<std::string> encodingForLabel(std::string_view label);

// The charset parameter of a Content-Type value, if the value is visible ASCII and parses as
// a media type.
std::optional<std::string> charsetParameter(std::string_view contentType);

// Decodes `body` as described above; `contentType` may be empty.
std::string decodeBody(std::string_view body, std::string_view contentType);

}  // namespace vantrell
