#include "permissions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace vantrell {
namespace {

// The one permission set, applied to every window: exactly what the pages call.
constexpr std::array<std::string_view, 35> kPermitted{
    // host commands
    "fetch_url",
    "download_and_install",
    "greet",
    // desktop notifications: the user's decision, and showing one once allowed
    "notifications:decision",
    "notifications:decide",
    "notifications:show",
    // the backup folder in the download folder: where it is, writing a backup into it under a
    // backup's name, and opening it (nothing else)
    "backups:folder",
    "backups:write",
    "backups:open-folder",
    // channel links between the windows and from later starts
    "take_handed_links",
    "open_channel_in_main",
    // the pages' key-value storage
    "storage:get",
    "storage:set",
    "storage:remove",
    "storage:import",
    // the post archive
    "archive:put",
    "archive:failed",
    "archive:newest",
    "archive:older",
    "archive:search",
    "archive:channels",
    "archive:stats",
    "archive:prune",
    "archive:clear",
    "archive:notices",
    "archive:mark-read",
    "archive:mark-unread",
    "archive:mark-all-read",
    "archive:undo-all-read",
    "archive:unread-counts",
    "archive:read-state",
    // the two windows of the application
    "window:get-by-label",
    "window:create",
    "window:set-focus",
    // the system's opener, for the schemes of isOpenableUrl
    "opener:open-url",
};

constexpr std::array<std::string_view, 4> kOpenableSchemes{"http", "https", "mailto", "tel"};

// What a frame may show besides the application's pages: web pages, empty and inline documents,
// and the data and object addresses of the pages' own downloads.
constexpr std::array<std::string_view, 5> kFrameSchemes{"http", "https", "about", "data", "blob"};

std::string schemeOf(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos) return {};
    std::string scheme;
    for (char c : url.substr(0, colon))
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return scheme;
}

bool isApplicationPage(std::string_view url) {
    constexpr std::string_view kOrigin = "app://localhost";
    return url == kOrigin || (url.rfind(kOrigin, 0) == 0 &&
                              (url[kOrigin.size()] == '/' || url[kOrigin.size()] == '#' || url[kOrigin.size()] == '?'));
}

}  // namespace

bool isPermitted(std::string_view operation) {
    return std::find(kPermitted.begin(), kPermitted.end(), operation) != kPermitted.end();
}

bool isOpenableUrl(std::string_view url) {
    // Blanks and control characters have no place in an address handed to the system; a leading
    // blank in particular would hide the scheme from a reader that trims.
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
        return false;
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (std::find(kOpenableSchemes.begin(), kOpenableSchemes.end(), scheme) == kOpenableSchemes.end()) return false;
    // A web address names a host.
    if (scheme == "http" || scheme == "https") {
        std::string_view rest = url.substr(colon + 1);
        return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
    }
    return url.size() > colon + 1;
}

Verdict decidePageRequest(std::string_view url, PageRequest request, bool userGesture) {
    const bool ownPage = isApplicationPage(url);
    switch (request) {
        case PageRequest::TopLevelLoad:
            return ownPage || url == "about:blank" ? Verdict::Allow : Verdict::Refuse;
        case PageRequest::NewWindow:
            // The application's windows open through window:create, never this way.
            return !ownPage && userGesture && isOpenableUrl(url) ? Verdict::OpenOutside : Verdict::Refuse;
        case PageRequest::LinkNavigation:
            if (ownPage) return Verdict::Allow;
            if (isOpenableUrl(url)) return userGesture ? Verdict::OpenOutside : Verdict::Refuse;
            break;
        case PageRequest::OtherNavigation:
            if (ownPage) return Verdict::Allow;
            break;
    }
    std::string scheme = schemeOf(url);
    return std::find(kFrameSchemes.begin(), kFrameSchemes.end(), scheme) != kFrameSchemes.end() ? Verdict::Allow
                                                                                                : Verdict::Refuse;
}

}  // namespace vantrell
