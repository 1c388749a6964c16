// Which operations a page may call. The set is data (see permissions.cpp), checked in one place
// before dispatch and denied by default. Platform-neutral and thread-safe.
#pragma once

#include <string_view>

namespace vantrell {

// True when `operation` (a host command name or a shell operation such as "window:create")
// is in the permission set that applies to every window.
bool isPermitted(std::string_view operation);

// True when `url` may be handed to the system's default handler: its scheme is http, https (with
// a host), mailto or tel, in any letter case, and it holds no blank or control character. Every
// way from a page to the system's handlers asks this one function.
bool isOpenableUrl(std::string_view url);

// What a web view asks before it follows an address.
enum class PageRequest {
    LinkNavigation,   // a link followed or a form sent, in the page or one of its frames
    OtherNavigation,  // a frame's own address, a redirect, a reload, a script's navigation
    NewWindow,        // a link or script that asks for a new window
    TopLevelLoad,     // the window's own page begins to load an address
};

enum class Verdict {
    Allow,        // the web view goes on
    OpenOutside,  // the web view stops; the system's default handler opens the address
    Refuse,       // the web view stops; nothing is opened
};

// The one decision for addresses a page leads to. The window itself shows only the application's
// pages; frames may show web pages (what they may load is the pages' security policy); an address
// leaves for the system's handler only when the user asked for it (a click) and isOpenableUrl
// agrees; everything else is refused.
Verdict decidePageRequest(std::string_view url, PageRequest request, bool userGesture);

}  // namespace vantrell
