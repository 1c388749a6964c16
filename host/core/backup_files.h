// The backup folder: where the pages' backup downloads land and how many of them are kept.
// Platform-neutral; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace vantrell {

// How many backups the backup folder keeps; older ones are removed after each new one.
constexpr std::size_t kBackupsKept = 20;

// The folder name (and file name prefix) of backups: the product name with blanks as underscores.
std::string backupFolderName(std::string_view productName);

// Whether `fileName` is one of the application's backups: "<app>-d-YYYY-MM-DD_HH_MM.dat".
bool isBackupFileName(std::string_view fileName, std::string_view folderName);

struct BackupFile {
    std::string name;
    long long modified = 0;  // seconds since the epoch
};

// The names of the backups beyond the newest `keep` (newest by time, then by name).
std::vector<std::string> backupsBeyond(std::vector<BackupFile> files, std::size_t keep);

// Removes the backups in `folder` beyond the newest `keep`; other files are never touched.
// Gives the number removed.
std::size_t pruneBackups(const std::string& folder, std::string_view folderName, std::size_t keep = kBackupsKept);

// Writes the backup `fileName` (one of isBackupFileName's) with `text` into `folder`, making the
// folder when missing, then keeps only the newest `keep` there. The text goes to a hidden
// temporary file that is synced and then renamed over the name, so the folder never holds half a
// backup and an older backup of the same minute is replaced whole. Gives the path written.
Result<std::string> writeBackup(const std::string& folder, std::string_view folderName, std::string_view fileName,
                                std::string_view text, std::size_t keep = kBackupsKept);

}  // namespace vantrell
