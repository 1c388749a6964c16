// Texts for the desktop's notification server. The server reads a notification's body as a small
// markup language, and notify-send reads backslash escapes in it first; the summary it shows as
// it is. Post texts and channel names must arrive as the plain text they are. Platform-neutral;
// safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

namespace vantrell {

// The summary line: control characters (line breaks included) become blanks.
std::string notificationSummary(std::string_view text);

// The body for notify-send: markup characters as entities and every backslash doubled, so that
// the server shows exactly `text`. Control characters other than line breaks and tabs become blanks.
std::string notificationBody(std::string_view text);

}  // namespace vantrell
