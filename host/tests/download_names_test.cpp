#include "../core/download_names.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

TEST(DownloadNames, DecodeFoldersPercentSignsAndTheSaveDialogWish) {
    struct Case {
        const char* suggested;
        const char* filename;
        bool saveAs;
    };
    const Case cases[] = {
        {"backup.dat", "backup.dat", false},
        {"Vantrell%2FVantrell-d-2024-05-01_10_20.dat", "Vantrell/Vantrell-d-2024-05-01_10_20.dat", false},
        {"%3FVantrell%2Fbackup.dat", "Vantrell/backup.dat", true},
        {"100%25 sure.dat", "100% sure.dat", false},
        {"%252F.dat", "%2F.dat", false},  // decoded once only
        {"a%2fb", "a/b", false},
        {"odd%2", "odd%2", false},
        {"%", "%", false},
        {"\xD7\x90\xD7\x95\xD7\xA1\xD7\xA3.dat", "\xD7\x90\xD7\x95\xD7\xA1\xD7\xA3.dat", false},
    };
    for (const auto& c : cases) {
        DownloadName name = decodeDownloadName(c.suggested);
        EXPECT_EQ(name.filename, c.filename) << c.suggested;
        EXPECT_EQ(name.saveAs, c.saveAs) << c.suggested;
    }
}

TEST(DownloadNames, PathsStayInsideTheFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"Vantrell/backup.dat", "/dl/Vantrell/backup.dat"},
        {"/etc/passwd", "/dl/etc/passwd"},
        {"../../escape/../x.dat", "/dl/escape/x.dat"},
        {"./a//b/", "/dl/a/b"},
        {"..", ""},
        {"", ""},
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(downloadPathInside("/dl", name), path) << name;
}

}  // namespace
}  // namespace vantrell
