#include "notifications.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "../core/notification_text.h"
#include "scheme.h"

namespace vantrell {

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

void Notifications::show(const std::string& title, const std::string& body, const std::string& actionLabel, Shown shown,
                         std::function<void()> clicked) {
    // Title, body and label are single arguments of an argument vector; no shell reads them. They
    // reach the server as the plain text they are (the body is read as markup there).
    const std::string summary = notificationSummary(title);
    const std::string text = notificationBody(body);
    const std::string action = "--action=default=" + actionLabel;
    const gchar* argv[] = {"notify-send",   "--app-name",   g_get_application_name(),
                           "--print-id",    action.c_str(), "--",
                           summary.c_str(), text.c_str(),   nullptr};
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

void Notifications::attachToView(WebKitWebView* view) {
    g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), nullptr);
}

gboolean Notifications::onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;  // the web view's own answer
    // The pages ask the user themselves, in the interface language, and show alerts through
    // `notifications:show`. The web platform's notifications serve no page: a script's or a
    // frame's request for them is refused at once, with no window of its own.
    webkit_permission_request_deny(request);
    return TRUE;
}

}  // namespace vantrell
