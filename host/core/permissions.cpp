#include "permissions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace vantrell {
namespace {

// The one permission set, applied to every window ("*").
constexpr std::array<std::string_view, 52> kPermitted{
    // host commands
    "fetch_url",
    "download_and_install",
    "greet",
    // desktop notifications: the user's decision, and showing one once allowed
    "notifications:decision",
    "notifications:decide",
    "notifications:show",
    // the backup folder in the download folder: where it is, and opening it (nothing else)
    "backups:folder",
    "backups:open-folder",
    // channel links handed over by later starts (the main window only)
    "take_handed_links",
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
    "archive:stats",
    "archive:prune",
    "archive:clear",
    "archive:notices",
    // application identity
    "app:name",
    "app:version",
    "app:identifier",
    // events between host and pages
    "event:emit",
    "event:emit-to",
    "event:listen",
    "event:unlisten",
    // read-only shell queries
    "image:default",
    "menu:default",
    "path:default",
    "resources:default",
    "tray:default",
    "window:label",
    "window:title",
    "window:inner-size",
    "window:outer-size",
    "window:inner-position",
    "window:outer-position",
    "window:is-focused",
    "window:theme",
    "webview:label",
    "webview:size",
    "webview:position",
    // window operations the page bridge relies on
    "window:get-by-label",
    "window:create",
    "window:set-focus",
    "webview:create-webview-window",
    "webview:set-focus",
    // opener, with URLs limited by isOpenableUrl
    "opener:open-url",
    "opener:reveal-item-in-dir",
};

constexpr std::array<std::string_view, 4> kOpenableSchemes{"http", "https", "mailto", "tel"};

}  // namespace

bool isPermitted(std::string_view operation) {
    return std::find(kPermitted.begin(), kPermitted.end(), operation) != kPermitted.end();
}

bool isOpenableUrl(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return std::find(kOpenableSchemes.begin(), kOpenableSchemes.end(), scheme) != kOpenableSchemes.end();
}

}  // namespace vantrell
