#include "../core/backup_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BackupFiles, WritesABackupIntoAFolderItMakesAndReplacesOneOfTheSameMinute) {
    fs::path root = fs::temp_directory_path() / ("vantrell-backup-write-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::path folder = root / "Downloads" / "Vantrell";
    const std::string name = "Vantrell-d-2025-03-07_09_05.dat";
    std::string large(300 * 1024, 'x');

    auto first = writeBackup(folder.string(), "Vantrell", name, "older text of the same minute");
    ASSERT_TRUE(first) << first.error().message;
    auto second = writeBackup(folder.string(), "Vantrell", name, large);
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(second.value(), (folder / name).string());
    EXPECT_EQ(readAll(folder / name), large);
    // No temporary file is left beside it.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{name});
    fs::remove_all(root);
}

TEST(BackupFiles, WritingKeepsOnlyTheNewestAndRefusesWhatIsNoBackup) {
    fs::path folder = fs::temp_directory_path() / ("vantrell-backup-keep-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 3; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Vantrell-d-2025-03-%02d_09_05.dat", i + 1);
        std::ofstream(folder / name) << "backup";
        fs::last_write_time(folder / name, now - std::chrono::minutes(10 - i));
    }
    ASSERT_TRUE(writeBackup(folder.string(), "Vantrell", "Vantrell-d-2025-03-04_09_05.dat", "new", 2));
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"Vantrell-d-2025-03-03_09_05.dat", "Vantrell-d-2025-03-04_09_05.dat"}));

    struct Case {
        std::string folder;
        std::string name;
    };
    const std::vector<Case> refused = {
        {folder.string(), "../Vantrell-d-2025-03-04_09_05.dat"},  // outside the folder
        {folder.string(), "notes.txt"},
        {folder.string(), ""},
        // A file stands where the folder should be.
        {(folder / "Vantrell-d-2025-03-04_09_05.dat" / "sub").string(), "Vantrell-d-2025-03-05_09_05.dat"},
    };
    for (const auto& c : refused) {
        auto written = writeBackup(c.folder, "Vantrell", c.name, "text");
        EXPECT_FALSE(written) << c.folder << " " << c.name;
        if (!written) EXPECT_NE(written.error().message.find("backups:"), std::string::npos);
    }
    EXPECT_EQ(readAll(folder / "Vantrell-d-2025-03-04_09_05.dat"), "new");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vantrell
