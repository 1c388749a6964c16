#include "backup_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vantrell {
namespace {

bool digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

Error failure(const std::string& what, const std::string& path, int code) {
    return Error{"backups: cannot " + what + " " + path + ": " + std::strerror(code)};
}

// Writes all of `text` to `path` and syncs it; the file is removed again when that fails.
Result<bool> writeSynced(const std::string& path, std::string_view text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failure("create", path, errno);
    const char* data = text.data();
    std::size_t left = text.size();
    int code = 0;
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            code = written < 0 ? errno : EIO;
            break;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code == 0) return true;
    ::unlink(path.c_str());
    return failure("write", path, code);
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

Result<std::string> writeBackup(const std::string& folder, std::string_view folderName, std::string_view fileName,
                                std::string_view text, std::size_t keep) {
    namespace fs = std::filesystem;
    if (!isBackupFileName(fileName, folderName)) return Error{"backups: not a backup name: " + std::string(fileName)};
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return Error{"backups: cannot create " + folder + ": " + error.message()};
    std::string path = (fs::path(folder) / fileName).string();
    std::string part = (fs::path(folder) / ("." + std::string(fileName) + ".part")).string();
    if (auto written = writeSynced(part, text); !written) return written.error();
    if (::rename(part.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(part.c_str());
        return failure("replace", path, code);
    }
    pruneBackups(folder, folderName, keep);
    return path;
}

}  // namespace vantrell
