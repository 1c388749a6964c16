#include "download_names.h"

#include <vector>

namespace vantrell {

DownloadName decodeDownloadName(std::string_view suggested) {
    DownloadName result;
    constexpr std::string_view kSaveAs = "%3F";
    if (suggested.substr(0, kSaveAs.size()) == kSaveAs) {
        result.saveAs = true;
        suggested.remove_prefix(kSaveAs.size());
    }
    for (size_t i = 0; i < suggested.size(); ++i) {
        if (suggested[i] == '%' && i + 2 < suggested.size()) {
            std::string code{suggested.substr(i + 1, 2)};
            if (code == "25") {
                result.filename.push_back('%');
                i += 2;
                continue;
            }
            if (code == "2F" || code == "2f") {
                result.filename.push_back('/');
                i += 2;
                continue;
            }
        }
        result.filename.push_back(suggested[i]);
    }
    return result;
}

std::string downloadPathInside(const std::string& folder, std::string_view name) {
    std::string path = folder;
    bool any = false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != "." && part != "..") {
            path += "/";
            path += part;
            any = true;
        }
        start = end + 1;
    }
    return any ? path : "";
}

}  // namespace vantrell
