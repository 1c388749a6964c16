// Saves the pages' link downloads (generated backup and collection files) under the name the page
// gave, folders included, in the download folder or where the user chooses. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace vantrell {

class Downloads {
public:
    void attachToContext(WebKitWebContext* context);

    // The folder downloads land in: VANTRELL_DOWNLOAD_DIR, else the user's download folder.
    static std::string downloadFolder();

    // Backups land in the folder `folderName` of the download folder, which keeps the newest ones.
    void keepBackupsIn(std::string folderName) { m_backupFolderName = std::move(folderName); }
    std::string backupFolder() const;
    const std::string& backupFolderName() const { return m_backupFolderName; }

private:
    static void onDownloadStarted(WebKitWebContext*, WebKitDownload*, gpointer self);
    static gboolean onDecideDestination(WebKitDownload*, gchar* suggested, gpointer self);

    std::string m_backupFolderName;
};

}  // namespace vantrell
