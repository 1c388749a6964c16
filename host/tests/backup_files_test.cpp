#include "../core/backup_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace vantrell {
namespace {

namespace fs = std::filesystem;

TEST(BackupFiles, RecognisesOnlyTheBackupNames) {
    struct Case {
        const char* name;
        bool backup;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"Vantrell-d-2025-03-07_09_05.dat", true},
             {"Vantrell-d-2025-03-07_09_05.dat.part", false},
             {"Vantrell-d-2025-03-07_09_5.dat", false},
             {"Vantrell-d-2025-3-07_09_05.dat", false},
             {"Other-d-2025-03-07_09_05.dat", false},
             {"notes.txt", false},
             {"best_news__collection.dat", false},
             {"Vantrell-d-2025-03-07_09_05.DAT", false},
             {"Vantrell-d-abcd-03-07_09_05.dat", false},
         })
        EXPECT_EQ(isBackupFileName(c.name, "Vantrell"), c.backup) << c.name;
    EXPECT_EQ(backupFolderName("My App"), "My_App");
}

TEST(BackupFiles, KeepsTheNewestByTimeThenName) {
    std::vector<BackupFile> files{{"a", 10}, {"b", 30}, {"c", 20}, {"d", 30}, {"e", 5}};
    EXPECT_EQ(backupsBeyond(files, 3), (std::vector<std::string>{"a", "e"}));
    EXPECT_TRUE(backupsBeyond(files, 5).empty());
    EXPECT_EQ(backupsBeyond(files, 0).size(), 5u);
}

TEST(BackupFiles, PrunesTheFolderToTwentyAndLeavesOtherFiles) {
    fs::path folder = fs::temp_directory_path() / ("vantrell-backups-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto now = fs::file_time_type::clock::now();
    std::set<std::string> newest;
    for (int i = 0; i < 25; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Vantrell-d-2025-03-%02d_09_05.dat", i + 1);
        std::ofstream(folder / name) << "backup";
        fs::last_write_time(folder / name, now - std::chrono::minutes(100 - i));
        if (i >= 5) newest.insert(name);
    }
    std::ofstream(folder / "my-notes.dat") << "keep me";
    fs::last_write_time(folder / "my-notes.dat", now - std::chrono::hours(1000));

    EXPECT_EQ(pruneBackups(folder.string(), "Vantrell"), 5u);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
    newest.insert("my-notes.dat");
    EXPECT_EQ(left, newest);
    EXPECT_EQ(pruneBackups(folder.string(), "Vantrell"), 0u);
    EXPECT_EQ(pruneBackups((folder / "missing").string(), "Vantrell"), 0u);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vantrell
