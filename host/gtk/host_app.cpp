#include "host_app.h"

#include <glib/gstdio.h>

#include <cstdio>
#include <memory>
#include <random>

#include "../core/backup_files.h"
#include "../core/channel_link.h"

#include "../core/assets.h"
#include "../core/origins.h"
#include "../core/permissions.h"
#include "bridge_script.h"  // generated: kBridgeScript
#include "opener.h"
#include "page_bridge.h"
#include "scheme.h"

namespace vantrell {
namespace {

std::string randomToken() {
    std::random_device device;
    std::string token;
    const char* hex = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) token.push_back(hex[device() % 16]);
    return token;
}

// The application icon from the built-in files, for the window manager.
GdkPixbuf* applicationIcon() {
    static GdkPixbuf* icon = []() -> GdkPixbuf* {
        auto asset = AssetTable::builtIn().lookup("icons/icon128.png");
        if (!asset || asset->path != "icons/icon128.png") return nullptr;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(asset->body.data()), asset->body.size(),
                                nullptr);
        gdk_pixbuf_loader_close(loader, nullptr);
        GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf) g_object_ref(pixbuf);
        g_object_unref(loader);
        return pixbuf;  // kept for the life of the process
    }();
    return icon;
}

std::string joinPath(const std::string& a, const char* b) {
    gchar* joined = g_build_filename(a.c_str(), b, nullptr);
    std::string result = joined;
    g_free(joined);
    return result;
}

// The work areas of all monitors, for placing a restored window.
std::vector<ScreenRect> workAreas() {
    std::vector<ScreenRect> areas;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return areas;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle area;
        gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
        areas.push_back({area.x, area.y, area.width, area.height});
    }
    return areas;
}

// How the web processes give memory back. Each page read leaves its parsed document to the
// JavaScript collector, which on its own runs late: hundreds of pages pile up between collections.
// Past the conservative share of the limit WebKit frees caches and asks for a collection soon;
// past the strict share it collects at once. The limit is checked every poll interval (seconds).
// Each check reads the web process's whole memory map: checked every second or two, that alone
// keeps an idle window over 1 % of a core; every five seconds it stays at about 0.5 %, for a peak
// some 15 MB higher through a long run of topic loads.
struct MemoryPressureDeleter {
    void operator()(WebKitMemoryPressureSettings* settings) const { webkit_memory_pressure_settings_free(settings); }
};
std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureDeleter> webProcessMemorySettings() {
    std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureDeleter> settings(
        webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_memory_limit(settings.get(), 300);
    webkit_memory_pressure_settings_set_conservative_threshold(settings.get(), 0.33);
    webkit_memory_pressure_settings_set_strict_threshold(settings.get(), 0.5);
    webkit_memory_pressure_settings_set_poll_interval(settings.get(), 5);
    return settings;
}

constexpr const char* kMainLabel = "main";
constexpr const char* kWindowStateFile = "window-state.json";
// The channel hand-over event of the main window's page (pages/common/services/bridge/channel-handover.ts).
constexpr const char* kHandedChannelEvent = "open-channel-in-main";
// How long after the last move or resize the main window's state is written.
constexpr guint kStateSaveDelayMs = 500;
// How long a page may take to say whether its window may close; a page that does not answer
// (busy or broken) must not keep its window open.
constexpr guint kCloseAnswerMs = 3000;
// The page's answer: true closes now; false means it asks the user and closes the window itself
// (window.close()) once the user has chosen.
constexpr const char* kMayCloseScript =
    "(() => { const ask = window.__vantrellBeforeClose;"
    " try { return typeof ask === 'function' ? ask() !== false : true; } catch (e) { return true; } })()";

// One close request from the window manager, waiting for the page's answer.
struct CloseRequest {
    GtkWidget* window;  // referenced
    guint timer = 0;
    bool settled = false;

    void close() {
        settled = true;
        if (!gtk_widget_in_destruction(window)) gtk_widget_destroy(window);
    }
};

}  // namespace

HostApp::HostApp(AppConfig config, HostOptions options, std::unique_ptr<StorageService> storage)
    : m_config(std::move(config)),
      m_options(std::move(options)),
      m_token(randomToken()),
      m_storage(std::move(storage)) {
    const std::string& dataDir = m_options.paths.data;
    const std::string& cacheDir = m_options.paths.cache;
    m_dataManager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", dataDir.c_str(), "base-cache-directory", cacheDir.c_str(), nullptr));
    m_context = GObjectPtr<WebKitWebContext>::adopt(
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", m_dataManager.get(),
                                        "memory-pressure-settings", webProcessMemorySettings().get(), nullptr)));
    registerAppScheme(m_context.get(), pageSecurityPolicy(m_config));
    m_archive = std::make_unique<ArchiveService>(joinPath(dataDir, "archive.db"));
    m_bridge = std::make_unique<PageBridge>(*this, m_token, *m_storage, *m_archive);
    m_downloads.attachToContext(m_context.get());
    m_downloads.keepBackupsIn(backupFolderName(m_config.productName));
    m_notifications = std::make_unique<Notifications>(joinPath(dataDir, "notification-permissions.json"));

    if (m_options.automation) {
        webkit_web_context_set_automation_allowed(m_context.get(), TRUE);
        g_signal_connect(m_context.get(), "automation-started", G_CALLBACK(onAutomationStarted), this);
    }
}

HostApp::~HostApp() {
    if (m_stateSaveTimer) {
        g_source_remove(m_stateSaveTimer);
        saveMainWindowState();
    }
}

std::string HostApp::bootstrapScript(const std::string& label) const {
    // importStorage: the page copies the web view's own storage of earlier versions to the host once.
    nlohmann::json boot{{"config", m_config.pageJson()},
                        {"label", label},
                        {"token", m_token},
                        {"importStorage", m_storage->importPending()}};
    return "(function (boot) {\n" + std::string(kBridgeScript) + "\n})(" + boot.dump() + ");";
}

WebKitWebView* HostApp::newView(const std::string& label, bool automated) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string script = bootstrapScript(label);
    WebKitUserScript* userScript =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, userScript);
    webkit_user_script_unref(userScript);
    m_bridge->attachToContentManager(content, label);

    auto* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(), "user-content-manager",
                                     content, "is-controlled-by-automation", automated ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    // A driven window says what its page logs, so that a failing end-to-end test can show it.
    if (automated) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, m_config.debug ? TRUE : FALSE);
    // The windows are lists and forms: drawn without the GPU compositor they scroll as well, and
    // the web process does without its layer buffers and GL driver, about 100 MB.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    Notifications::attachToView(view);
    attachNavigationPolicy(view);
    return view;
}

WebWindow& HostApp::adoptView(const std::string& label, WebKitWebView* view, const std::string& title, int width,
                              int height) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    if (label == kMainLabel) restoreMainWindow(GTK_WINDOW(window));
    if (GdkPixbuf* icon = applicationIcon()) gtk_window_set_icon(GTK_WINDOW(window), icon);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(
        window, "destroy",
        G_CALLBACK(+[](GtkWidget* widget, gpointer self) { static_cast<HostApp*>(self)->forgetWindow(widget); }), this);
    g_signal_connect(window, "delete-event", G_CALLBACK(onDeleteEvent), this);
    // The main window's title follows its page's (the page puts its unread count there); a page
    // without a title leaves the one the window was made with. The other windows keep their own.
    if (label == kMainLabel) {
        g_object_set_data_full(G_OBJECT(window), "vantrell-title", g_strdup(title.c_str()), g_free);
        g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer) {
                             GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(v));
                             if (!GTK_IS_WINDOW(top)) return;
                             const gchar* page = webkit_web_view_get_title(v);
                             const auto* made =
                                 static_cast<const gchar*>(g_object_get_data(G_OBJECT(top), "vantrell-title"));
                             gtk_window_set_title(GTK_WINDOW(top), page && *page ? page : (made ? made : ""));
                         }),
                         nullptr);
    }
    // window.close() from the page, or the automation session closing a window.
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
                         gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(v)));
                     }),
                     nullptr);
    gtk_widget_show_all(window);
    if (label == kMainLabel) {
        trackMainWindow(GTK_WINDOW(window));
        // A new main page listens again only once it takes the waiting links.
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                             if (event == WEBKIT_LOAD_STARTED) static_cast<HostApp*>(self)->m_mainListening = false;
                         }),
                         this);
    }
    m_anyWindowOpened = true;
    WebWindow& entry = m_windows[label];
    entry = WebWindow{label, window, view};
    return entry;
}

void HostApp::forgetWindow(GtkWidget* window) {
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it->second.window == window) {
            if (it->first == kMainLabel) m_mainListening = false;
            m_windows.erase(it);
            break;
        }
    }
    if (m_windows.empty() && m_anyWindowOpened) gtk_main_quit();
}

gboolean HostApp::onDeleteEvent(GtkWidget* window, GdkEvent*, gpointer self) {
    auto* app = static_cast<HostApp*>(self);
    WebKitWebView* view = nullptr;
    for (auto& [label, entry] : app->m_windows)
        if (entry.window == window) view = entry.view;
    if (!view) return FALSE;
    auto* request = new CloseRequest{GTK_WIDGET(g_object_ref(window))};
    request->timer = g_timeout_add(
        kCloseAnswerMs,
        +[](gpointer data) -> gboolean {
            auto* pending = static_cast<CloseRequest*>(data);
            pending->timer = 0;
            pending->close();
            return G_SOURCE_REMOVE;
        },
        request);
    // The answer always comes (an error when the page is gone); it ends the request.
    webkit_web_view_evaluate_javascript(
        view, kMayCloseScript, -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* pending = static_cast<CloseRequest*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            bool mayClose = !value || !jsc_value_is_boolean(value) || jsc_value_to_boolean(value);
            if (value) g_object_unref(value);
            if (error) g_error_free(error);
            if (pending->timer) g_source_remove(pending->timer);
            if (!pending->settled && mayClose) pending->close();
            g_object_unref(pending->window);
            delete pending;
        },
        request);
    return TRUE;  // the answer decides
}

WebWindow* HostApp::findWindow(const std::string& label) {
    auto it = m_windows.find(label);
    return it == m_windows.end() ? nullptr : &it->second;
}

WebWindow* HostApp::windowOfView(WebKitWebView* view) {
    for (auto& [label, window] : m_windows)
        if (window.view == view) return &window;
    return nullptr;
}

Result<WebWindow*> HostApp::createWindow(const WindowSpec& spec) {
    if (spec.label.empty()) return Error{"window: a label is required"};
    if (findWindow(spec.label)) return Error{"window: a window with label `" + spec.label + "` already exists"};
    std::string origin = std::string(kAppOrigin) + "/";
    if (spec.url.rfind(origin, 0) != 0) return Error{"window: only pages of the application can open in a window"};
    WebKitWebView* view = newView(spec.label, m_options.automation);
    WebWindow& window = adoptView(spec.label, view, spec.title, spec.width, spec.height);
    webkit_web_view_load_uri(view, spec.url.c_str());
    return &window;
}

void HostApp::emitToAll(const std::string& event, const std::string& payloadJson) {
    nlohmann::json name = event;
    std::string script =
        "window.__vantrellHost && window.__vantrellHost.emit(" + name.dump() + ", " + payloadJson + ");";
    for (auto& [label, window] : m_windows)
        webkit_web_view_evaluate_javascript(window.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
}

void HostApp::emitTo(const std::string& label, const std::string& event, const std::string& payloadJson) {
    WebWindow* window = findWindow(label);
    if (!window) return;
    nlohmann::json name = event;
    std::string script =
        "window.__vantrellHost && window.__vantrellHost.emit(" + name.dump() + ", " + payloadJson + ");";
    webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void HostApp::passLink(const std::string& link) {
    if (link.empty()) return;
    if (m_mainListening && findWindow(kMainLabel)) {
        emitTo(kMainLabel, kHandedChannelEvent, nlohmann::json{{"url", link}}.dump());
        return;
    }
    m_handedLinks.push_back(link);
}

std::vector<std::string> HostApp::takeHandedLinks() {
    m_mainListening = true;
    return std::exchange(m_handedLinks, {});
}

void HostApp::receiveHandOver(const HandOver& handOver) {
    WebWindow* main = findWindow(kMainLabel);
    // The main window was closed while the settings window stayed: open it again. Under
    // automation the driver makes the windows.
    if (!main && !m_options.automation) main = &openMainWindow();
    if (main) {
        GtkWindow* window = GTK_WINDOW(main->window);
        if (!handOver.startupId.empty()) gtk_window_set_startup_id(window, handOver.startupId.c_str());
        gtk_window_present(window);
    }
    passLink(handOver.link);
}

void HostApp::restoreMainWindow(GtkWindow* window) {
    gchar* contents = nullptr;
    gchar* path = g_build_filename(m_options.paths.data.c_str(), kWindowStateFile, nullptr);
    std::string text;
    if (g_file_get_contents(path, &contents, nullptr, nullptr)) text = contents;
    g_free(contents);
    g_free(path);
    m_mainState = fitToScreens(parseWindowState(text), workAreas());
    gtk_window_set_default_size(window, m_mainState.width, m_mainState.height);
    if (m_mainState.x && m_mainState.y) gtk_window_move(window, *m_mainState.x, *m_mainState.y);
    if (m_mainState.maximized) gtk_window_maximize(window);
}

void HostApp::trackMainWindow(GtkWindow* window) {
    // A move or resize of the window in its normal state is its size and position to keep.
    auto onConfigure = +[](GtkWidget* widget, GdkEvent*, gpointer self) -> gboolean {
        auto* app = static_cast<HostApp*>(self);
        GdkWindow* gdk = gtk_widget_get_window(widget);
        auto state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
        if (!(state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED))) {
            int x = 0;
            int y = 0;
            gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
            gtk_window_get_size(GTK_WINDOW(widget), &app->m_mainState.width, &app->m_mainState.height);
            app->m_mainState.x = x;
            app->m_mainState.y = y;
        }
        app->saveMainWindowStateSoon();
        return FALSE;
    };
    auto onState = +[](GtkWidget*, GdkEventWindowState* event, gpointer self) -> gboolean {
        auto* app = static_cast<HostApp*>(self);
        app->m_mainState.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        app->saveMainWindowStateSoon();
        return FALSE;
    };
    // Closing writes at once what is still waiting.
    auto onDestroy = +[](GtkWidget*, gpointer self) {
        auto* app = static_cast<HostApp*>(self);
        if (!app->m_stateSaveTimer) return;
        g_source_remove(app->m_stateSaveTimer);
        app->m_stateSaveTimer = 0;
        app->saveMainWindowState();
    };
    g_signal_connect(window, "configure-event", G_CALLBACK(onConfigure), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(onState), this);
    g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), this);
}

void HostApp::saveMainWindowStateSoon() {
    if (m_stateSaveTimer) g_source_remove(m_stateSaveTimer);
    m_stateSaveTimer = g_timeout_add(
        kStateSaveDelayMs,
        +[](gpointer self) -> gboolean {
            auto* app = static_cast<HostApp*>(self);
            app->m_stateSaveTimer = 0;
            app->saveMainWindowState();
            return G_SOURCE_REMOVE;
        },
        this);
}

void HostApp::saveMainWindowState() {
    gchar* path = g_build_filename(m_options.paths.data.c_str(), kWindowStateFile, nullptr);
    std::string text = windowStateJson(m_mainState);
    GError* error = nullptr;
    // Written to a temporary file and renamed over the old one: never half a file.
    if (!g_file_set_contents(path, text.c_str(), static_cast<gssize>(text.size()), &error)) {
        std::fprintf(stderr, "vantrell: cannot keep the window's size and position: %s\n", error->message);
        g_error_free(error);
    }
    g_free(path);
}

namespace {

// Hands an address a page led to (after a click) to the system's default handler.
void openOutside(const std::string& uri) {
    openWithDefaultHandler(uri, [](Result<bool> outcome) {
        if (!outcome) std::fprintf(stderr, "Failed to open URL: %s\n", outcome.error().message.c_str());
    });
}

void reportRefused(const char* what, const std::string& uri) {
    std::fprintf(stderr, "vantrell: refused %s %s\n", what, uri.c_str());
}

std::string requestedUri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

// Applies decidePageRequest; true when the web view may go on.
bool follow(const std::string& uri, PageRequest request, bool userGesture, const char* what) {
    switch (decidePageRequest(uri, request, userGesture)) {
        case Verdict::Allow:
            return true;
        case Verdict::OpenOutside:
            openOutside(uri);
            return false;
        case Verdict::Refuse:
            reportRefused(what, uri);
            return false;
    }
    return false;
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // Navigations do not say which frame they lead; a response does. The window's own page
        // is the application's, whatever a script asked for.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
        WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
        std::string uri = request && webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
        if (decidePageRequest(uri, PageRequest::TopLevelLoad, false) == Verdict::Allow) return FALSE;
        reportRefused("to leave the application's pages for", uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string uri = requestedUri(action);
    bool gesture = action && webkit_navigation_action_is_user_gesture(action);
    PageRequest request = PageRequest::NewWindow;
    const char* what = "to open a new window for";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
        bool link = kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
                    kind == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
        request = link ? PageRequest::LinkNavigation : PageRequest::OtherNavigation;
        what = "to go to";
    }
    if (follow(uri, request, gesture, what))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Anything that still asks for a new web view gets none; the address goes through the one check.
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    std::string uri = requestedUri(action);
    follow(uri, PageRequest::NewWindow, action && webkit_navigation_action_is_user_gesture(action),
           "to open a new window for");
    return nullptr;
}

}  // namespace

void HostApp::attachNavigationPolicy(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(onCreate), nullptr);
}

std::string HostApp::automationLabel() {
    if (!findWindow("main")) return "main";
    return "automation-" + std::to_string(++m_automationCount);
}

void HostApp::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* app = static_cast<HostApp*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, app->m_config.productName.c_str());
    webkit_application_info_set_version(info, 1, 2, 1);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateView), self);
}

WebKitWebView* HostApp::onAutomationCreateView(WebKitAutomationSession*, gpointer self) {
    auto* app = static_cast<HostApp*>(self);
    std::string label = app->automationLabel();
    WebKitWebView* view = app->newView(label, true);
    app->adoptView(label, view, app->m_config.productName, 800, 600);
    return view;
}

WebWindow& HostApp::openMainWindow() {
    WebKitWebView* view = newView(kMainLabel, false);
    WebWindow& window = adoptView(kMainLabel, view, m_config.productName, 800, 600);
    webkit_web_view_load_uri(view, (std::string(kAppOrigin) + "/index.html").c_str());
    return window;
}

int HostApp::run() {
    passLink(m_options.link);
    if (!m_options.automation) openMainWindow();
    gtk_main();
    return 0;
}

}  // namespace vantrell
