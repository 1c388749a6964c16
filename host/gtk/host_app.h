// The GTK/WebKit application: one web context with the local origin, its windows by label, and
// the automation session for WebDriver. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../core/archive_service.h"
#include "../core/config.h"
#include "../core/data_dir.h"
#include "../core/hand_over.h"
#include "../core/result.h"
#include "../core/storage_service.h"
#include "../core/window_state.h"
#include "downloads.h"
#include "gobject_ptr.h"
#include "notifications.h"

namespace vantrell {

class PageBridge;

struct WindowSpec {
    std::string label;
    std::string url;  // absolute app:// URL
    std::string title;
    int width = 800;
    int height = 600;
};

struct WebWindow {
    std::string label;
    GtkWidget* window = nullptr;    // owned by GTK; destroyed when closed
    WebKitWebView* view = nullptr;  // owned by the window
};

struct HostOptions {
    DataPaths paths;  // prepared folders
    bool automation = false;
    std::string link;  // a channel link from the command line, for the main window
};

class HostApp {
public:
    // `storage` holds the pages' key-value storage (in options.paths.data).
    HostApp(AppConfig config, HostOptions options, std::unique_ptr<StorageService> storage);
    ~HostApp();
    HostApp(const HostApp&) = delete;
    HostApp& operator=(const HostApp&) = delete;

    // Opens the main window (unless automated) and runs until the last window closes.
    int run();

    const AppConfig& config() const { return m_config; }
    WebWindow* findWindow(const std::string& label);
    WebWindow* windowOfView(WebKitWebView* view);
    Result<WebWindow*> createWindow(const WindowSpec& spec);
    Downloads& downloads() { return m_downloads; }
    Notifications& notifications() { return *m_notifications; }
    // Sends a named event with a JSON payload to every window's page.
    void emitToAll(const std::string& event, const std::string& payloadJson);
    // Sends a named event with a JSON payload to one window's page, if that window is open.
    void emitTo(const std::string& label, const std::string& event, const std::string& payloadJson);

    // A later start handed over: bring the main window forward (opening it again if it was
    // closed) and pass the channel link on to it.
    void receiveHandOver(const HandOver& handOver);
    // The links handed over before the main window listened; from now on they come as events.
    std::vector<std::string> takeHandedLinks();
    // Sends a channel link to the main window's page, or keeps it until that page listens.
    void passLink(const std::string& link);

private:
    WebKitWebView* newView(const std::string& label, bool automated);
    WebWindow& adoptView(const std::string& label, WebKitWebView* view, const std::string& title, int width,
                         int height);
    void forgetWindow(GtkWidget* window);
    // Closing a window from the window manager asks its page first (unsaved edits).
    static gboolean onDeleteEvent(GtkWidget* window, GdkEvent*, gpointer self);
    WebWindow& openMainWindow();
    // The main window's size, position and maximised state, kept in the data folder.
    void restoreMainWindow(GtkWindow* window);
    void trackMainWindow(GtkWindow* window);
    void saveMainWindowStateSoon();
    void saveMainWindowState();
    std::string bootstrapScript(const std::string& label) const;
    std::string automationLabel();

    // Every way a page leads its view or the system somewhere goes through decidePageRequest.
    static void attachNavigationPolicy(WebKitWebView* view);
    static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession*, gpointer);
    static WebKitWebView* onAutomationCreateView(WebKitAutomationSession*, gpointer);

    AppConfig m_config;
    HostOptions m_options;
    std::string m_token;                        // proves a message came from the injected bridge
    std::unique_ptr<StorageService> m_storage;  // outlives the bridge that registers its commands
    std::unique_ptr<ArchiveService> m_archive;  // the same, for the post archive (archive.db beside storage.db)
    GObjectPtr<WebKitWebsiteDataManager> m_dataManager;
    GObjectPtr<WebKitWebContext> m_context;
    std::unique_ptr<PageBridge> m_bridge;
    Downloads m_downloads;
    std::unique_ptr<Notifications> m_notifications;
    std::map<std::string, WebWindow> m_windows;
    int m_automationCount = 0;
    bool m_anyWindowOpened = false;
    std::vector<std::string> m_handedLinks;  // links waiting for the main window to listen
    bool m_mainListening = false;            // the main page took the waiting links
    WindowState m_mainState;
    guint m_stateSaveTimer = 0;
};

}  // namespace vantrell
