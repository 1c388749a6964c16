#include "notifications.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "../core/notification_text.h"
#include "scheme.h"

namespace vantrell {
namespace {

GList* originList(const std::vector<std::string>& origins) {
    GList* list = nullptr;
    for (const auto& origin : origins) list = g_list_append(list, webkit_security_origin_new_for_uri(origin.c_str()));
    return list;
}

void freeOriginList(GList* list) {
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

struct PendingQuestion {
    Notifications* notifications;
    WebKitPermissionRequest* request;  // referenced
    std::string origin;
};

std::string originOf(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri) return kAppOrigin;
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
    gchar* text = webkit_security_origin_to_string(origin);
    std::string result = text ? text : kAppOrigin;
    g_free(text);
    webkit_security_origin_unref(origin);
    return result;
}

}  // namespace

Notifications::Notifications(std::string stateFile) : m_stateFile(std::move(stateFile)) {
    load();
}

void Notifications::load() {
    std::ifstream in(m_stateFile);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (!doc.is_object()) return;  // a damaged file means "not decided yet"
    auto read = [&](const char* key, std::vector<std::string>& into) {
        if (auto it = doc.find(key); it != doc.end() && it->is_array())
            for (const auto& v : *it)
                if (v.is_string()) into.push_back(v.get<std::string>());
    };
    read("allowed", m_allowed);
    read("denied", m_denied);
}

void Notifications::save() const {
    nlohmann::json doc{{"allowed", m_allowed}, {"denied", m_denied}};
    std::string temp = m_stateFile + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << doc.dump(2) << "\n";
        if (!out) return;
    }
    std::rename(temp.c_str(), m_stateFile.c_str());
}

void Notifications::remember(const std::string& origin, bool allowed) {
    forget(origin);
    (allowed ? m_allowed : m_denied).push_back(origin);
    save();
}

void Notifications::forget(const std::string& origin) {
    auto drop = [&](std::vector<std::string>& list) {
        list.erase(std::remove(list.begin(), list.end(), origin), list.end());
    };
    drop(m_allowed);
    drop(m_denied);
    save();
}

std::string Notifications::appDecision() const {
    auto has = [](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), kAppOrigin) != list.end();
    };
    if (has(m_allowed)) return "granted";
    if (has(m_denied)) return "denied";
    return "default";
}

namespace {

// One notify-send run for a page: it prints the notification's id once the server has it, then
// the action's name if the user clicks. Ends (and frees itself) when notify-send's output ends.
struct NotifyRun {
    GSubprocess* process;
    GDataInputStream* output;
    Notifications::Shown shown;
    std::function<void()> clicked;
    bool reported = false;

    void report(Result<bool> outcome) {
        if (reported) return;
        reported = true;
        shown(std::move(outcome));
    }

    void readNextLine() { g_data_input_stream_read_line_async(output, G_PRIORITY_DEFAULT, nullptr, onLine, this); }

    static void onLine(GObject* source, GAsyncResult* result, gpointer data) {
        auto* run = static_cast<NotifyRun*>(data);
        gchar* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, nullptr, nullptr);
        if (!line) {
            run->report(Error{"notifications: the desktop did not take the notification"});
            g_object_unref(run->output);
            g_object_unref(run->process);
            delete run;
            return;
        }
        if (!run->reported)
            run->report(true);  // the first line is the notification's id
        else if (g_str_has_prefix(line, "default") && run->clicked)
            run->clicked();
        g_free(line);
        run->readNextLine();
    }
};

}  // namespace

void Notifications::show(const std::string& title, const std::string& body, Shown shown,
                         std::function<void()> clicked) {
    // Title and body are single arguments of an argument vector; no shell reads them. They reach
    // the server as the plain text they are (the body is read as markup there).
    const std::string summary = notificationSummary(title);
    const std::string text = notificationBody(body);
    const gchar* argv[] = {"notify-send",
                           "--app-name",
                           g_get_application_name(),
                           "--print-id",
                           "--action=default=Open",
                           "--",
                           summary.c_str(),
                           text.c_str(),
                           nullptr};
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    if (!process) {
        std::string message = std::string("notifications: cannot start notify-send: ") + error->message;
        g_error_free(error);
        shown(Error{message});
        return;
    }
    auto* output = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process));
    auto* run = new NotifyRun{process, output, std::move(shown), std::move(clicked)};
    run->readNextLine();
}

void Notifications::attachToContext(WebKitWebContext* context) {
    g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(onInitializePermissions), this);
}

void Notifications::attachToView(WebKitWebView* view) {
    g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), this);
    g_signal_connect(view, "show-notification", G_CALLBACK(onShowNotification), this);
}

void Notifications::onInitializePermissions(WebKitWebContext* context, gpointer self) {
    auto* notifications = static_cast<Notifications*>(self);
    GList* allowed = originList(notifications->m_allowed);
    GList* denied = originList(notifications->m_denied);
    webkit_web_context_initialize_notification_permissions(context, allowed, denied);
    freeOriginList(allowed);
    freeOriginList(denied);
}

gboolean Notifications::onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self) {
    if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;  // the web view's default: deny
    auto* notifications = static_cast<Notifications*>(self);
    std::string origin = originOf(view);
    if (std::find(notifications->m_allowed.begin(), notifications->m_allowed.end(), origin) !=
        notifications->m_allowed.end()) {
        webkit_permission_request_allow(request);
        return TRUE;
    }

    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWidget* dialog = gtk_message_dialog_new(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                               GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                               "Allow %s to show desktop notifications?", g_get_application_name());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                             "Notifications tell you about new posts that match your alert words.");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Don't Allow", GTK_RESPONSE_REJECT, "_Allow", GTK_RESPONSE_ACCEPT,
                           nullptr);
    gtk_window_set_title(GTK_WINDOW(dialog), "Notification permission");
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    auto* pending = new PendingQuestion{notifications, WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), origin};
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                         auto* p = static_cast<PendingQuestion*>(data);
                         bool allowed = response == GTK_RESPONSE_ACCEPT;
                         if (allowed)
                             webkit_permission_request_allow(p->request);
                         else
                             webkit_permission_request_deny(p->request);
                         // Closing the question without an answer decides nothing.
                         if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT)
                             p->notifications->remember(p->origin, allowed);
                         g_object_unref(p->request);
                         delete p;
                         gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     pending);
    gtk_widget_show_all(dialog);
    return TRUE;
}

gboolean Notifications::onShowNotification(WebKitWebView*, WebKitNotification* notification, gpointer) {
    const gchar* title = webkit_notification_get_title(notification);
    const gchar* body = webkit_notification_get_body(notification);
    // Title and body are single arguments of an argument vector; no shell reads them, and they
    // are written so that the notification server shows them as the plain text they are. The
    // default action makes a click on the notification print "default", which the page hears as
    // a click.
    std::string summary = notificationSummary(title ? title : "");
    std::string text = notificationBody(body ? body : "");
    const gchar* argv[] = {
        "notify-send", "--app-name", g_get_application_name(), "--action=default=Open", "--", summary.c_str(),
        text.c_str(),  nullptr};
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    if (!process) {
        g_printerr("Notification failed: %s\n", error->message);
        g_error_free(error);
        return TRUE;
    }
    // The notification stays referenced until notify-send has ended (the user clicked or closed it).
    g_object_ref(notification);
    g_subprocess_communicate_utf8_async(
        process, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* shown = static_cast<WebKitNotification*>(data);
            gchar* out = nullptr;
            if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, nullptr, nullptr) && out &&
                g_str_has_prefix(out, "default"))
                webkit_notification_clicked(shown);
            g_free(out);
            g_object_unref(shown);
            g_object_unref(source);
        },
        notification);
    return TRUE;
}

}  // namespace vantrell
