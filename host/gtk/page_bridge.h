// Receives the pages' calls (command or shell operation), checks them against the permission
// set, and answers each call's promise once. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "../core/archive_service.h"
#include "../core/commands.h"
#include "../core/storage_service.h"
#include "gtk_main_loop.h"

namespace vantrell {

class HostApp;

class PageBridge {
public:
    // Registers the core commands and the commands of `storage` and `archive`.
    PageBridge(HostApp& app, std::string token, StorageService& storage, ArchiveService& archive);

    void attachToContentManager(WebKitUserContentManager* content, const std::string& label);

    // Handles one decoded call from the window `label`.
    void handle(const std::string& label, const Json& message, Reply reply);

private:
    void handleShellOperation(const std::string& label, const std::string& op, const Json& args, Reply reply);
    void registerNotificationCommands(HostApp& app);
    void registerBackupCommands(HostApp& app);

    HostApp& m_app;
    std::string m_token;
    GtkMainLoop m_mainLoop;
    CommandRegistry m_commands;
};

}  // namespace vantrell
