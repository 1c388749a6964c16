// Which operations a page may call. The set is data (see permissions.cpp), checked in one place
// before dispatch and denied by default. Platform-neutral and thread-safe.
#pragma once

#include <string_view>

namespace vantrell {

// True when `operation` (a host command name or a shell operation such as "window:create")
// is in the permission set that applies to every window.
bool isPermitted(std::string_view operation);

// True when the opener may open `url`: its scheme is http, https, mailto or tel.
bool isOpenableUrl(std::string_view url);

}  // namespace vantrell
