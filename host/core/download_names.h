// Names of the pages' link downloads. The web view keeps only the last path segment of a link's
// download name, so pages send "%" as "%25" and "/" as "%2F", and prefix "%3F" to ask for a save
// dialog. Platform-neutral and thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace vantrell {

struct DownloadName {
    std::string filename;  // may hold folders separated by "/"
    bool saveAs = false;
};

DownloadName decodeDownloadName(std::string_view suggested);

// `name` below `folder`, with empty, "." and ".." segments dropped so the file stays inside the
// folder; empty when no segment is left.
std::string downloadPathInside(const std::string& folder, std::string_view name);

}  // namespace vantrell
