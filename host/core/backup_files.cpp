#include "backup_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace vantrell {
namespace {

bool digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string backupFolderName(std::string_view productName) {
    std::string name(productName);
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

bool isBackupFileName(std::string_view fileName, std::string_view folderName) {
    // <app>-d-YYYY-MM-DD_HH_MM.dat
    std::string prefix = std::string(folderName) + "-d-";
    if (fileName.substr(0, prefix.size()) != prefix) return false;
    std::string_view stamp = fileName.substr(prefix.size());
    constexpr std::string_view kSuffix = ".dat";
    if (stamp.size() != 16 + kSuffix.size() || stamp.substr(16) != kSuffix) return false;
    return digits(stamp.substr(0, 4)) && stamp[4] == '-' && digits(stamp.substr(5, 2)) && stamp[7] == '-' &&
           digits(stamp.substr(8, 2)) && stamp[10] == '_' && digits(stamp.substr(11, 2)) && stamp[13] == '_' &&
           digits(stamp.substr(14, 2));
}

std::vector<std::string> backupsBeyond(std::vector<BackupFile> files, std::size_t keep) {
    std::sort(files.begin(), files.end(), [](const BackupFile& a, const BackupFile& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.name > b.name;
    });
    std::vector<std::string> beyond;
    for (std::size_t i = keep; i < files.size(); ++i) beyond.push_back(files[i].name);
    return beyond;
}

std::size_t pruneBackups(const std::string& folder, std::string_view folderName, std::size_t keep) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<BackupFile> files;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        std::string name = it->path().filename().string();
        if (!isBackupFileName(name, folderName)) continue;
        auto time = fs::last_write_time(it->path(), error);
        if (error) continue;
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
        files.push_back({name, static_cast<long long>(seconds)});
    }
    std::size_t removed = 0;
    for (const auto& name : backupsBeyond(std::move(files), keep))
        if (fs::remove(fs::path(folder) / name, error)) ++removed;
    return removed;
}

}  // namespace vantrell
