#include "page_bridge.h"

#include <jsc/jsc.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "../core/backup_files.h"
#include "../core/installer.h"
#include "../core/origins.h"
#include "../core/permissions.h"
#include "gobject_ptr.h"
#include "host_app.h"
#include "opener.h"
#include "scheme.h"

namespace vantrell {
namespace {

struct HandlerData {
    PageBridge* bridge;
    std::string label;
};

// A page's pending promise: the reply and its JavaScript context, held until answered.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : m_reply(webkit_script_message_reply_ref(reply)), m_context(GObjectPtr<JSCContext>::retain(context)) {}
    ~PendingReply() { webkit_script_message_reply_unref(m_reply); }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    void answer(const Result<Json>& outcome) {
        if (!outcome) {
            webkit_script_message_reply_return_error_message(m_reply, outcome.error().message.c_str());
            return;
        }
        const Json& result = outcome.value();
        JSCValue* value = nullptr;
        if (result.is_string()) {
            // A text (a fetched page of a hundred kilobytes and more) becomes the page's string as
            // it is, without being escaped into JSON here and parsed again in the page. Only valid
            // UTF-8 without NUL bytes takes this way; anything else goes through the encoder below.
            const auto& text = result.get_ref<const std::string&>();
            if (g_utf8_validate_len(text.data(), text.size(), nullptr)) {
                GBytes* bytes = g_bytes_new_static(text.data(), text.size());
                value = jsc_value_new_string_from_bytes(m_context.get(), bytes);
                g_bytes_unref(bytes);
            }
        }
        if (!value) {
            // A real JSON encoder builds the value; nothing is pasted into script.
            // A stored text that is not valid UTF-8 (a damaged file) must not stop the answer.
            std::string text = result.dump(-1, ' ', false, Json::error_handler_t::replace);
            value = jsc_value_new_from_json(m_context.get(), text.c_str());
        }
        webkit_script_message_reply_return_value(m_reply, value);
        g_object_unref(value);
    }

private:
    WebKitScriptMessageReply* m_reply;
    GObjectPtr<JSCContext> m_context;
};

// The reply and its JavaScript context may only be released on the main thread, yet the last copy
// of a command's reply can end with a worker's job, after the answer itself went out on the main
// loop: a release on any other thread is handed to the main loop.
Reply replyTo(WebKitScriptMessageReply* reply, JSCContext* context) {
    std::shared_ptr<PendingReply> pending(new PendingReply(reply, context),
                                          [home = std::this_thread::get_id()](PendingReply* done) {
                                              if (std::this_thread::get_id() == home) {
                                                  delete done;
                                                  return;
                                              }
                                              g_idle_add(
                                                  [](gpointer data) -> gboolean {
                                                      delete static_cast<PendingReply*>(data);
                                                      return G_SOURCE_REMOVE;
                                                  },
                                                  done);
                                          });
    return [pending](Result<Json> outcome) { pending->answer(outcome); };
}

gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* handler = static_cast<HandlerData*>(data);
    Reply answer = replyTo(reply, jsc_value_get_context(value));
    gchar* text = jsc_value_to_json(value, 0);
    Json message = Json::parse(text ? text : "null", nullptr, false);
    g_free(text);
    handler->bridge->handle(handler->label, message, std::move(answer));
    return TRUE;
}

Result<int> readSize(const Json& args, const char* key, int fallback) {
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return fallback;
    if (!it->is_number() || it->get<double>() < 1 || it->get<double>() > 100000)
        return Error{std::string("window: `") + key + "` must be a positive number"};
    return static_cast<int>(it->get<double>());
}

// The application's two windows and their pages.
struct KnownWindow {
    const char* label;
    const char* page;  // below the local origin
};
constexpr KnownWindow kKnownWindows[] = {
    {"main", "/index.html"},
    {"options-window", "/options/options.html"},
};

// A fragment names a tab or a topic: printable ASCII without blanks, of reasonable length.
bool isPlainFragment(std::string_view fragment) {
    return fragment.size() <= 256 &&
           std::all_of(fragment.begin(), fragment.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// The absolute address of the window `label` asks for, when it is one of the known windows on its
// own page (as "/page", "page" or the full app:// address, with an optional fragment).
Result<std::string> knownWindowPage(const std::string& label, const std::string& url) {
    const std::string origin = kAppOrigin;
    std::string address = url;
    if (url.rfind("app:", 0) != 0) {
        size_t start = url.find_first_not_of('/');
        address = origin + "/" + (start == std::string::npos ? "" : url.substr(start));
    }
    auto hash = address.find('#');
    std::string page = address.substr(0, hash);
    std::string fragment = hash == std::string::npos ? "" : address.substr(hash + 1);
    for (const auto& known : kKnownWindows) {
        if (label != known.label) continue;
        if (page != origin + known.page || !isPlainFragment(fragment))
            return Error{"window: `" + label + "` shows only " + known.page};
        return address;
    }
    return Error{"window: no window of the application is labelled `" + label + "`"};
}

}  // namespace

PageBridge::PageBridge(HostApp& app, std::string token, StorageService& storage, ArchiveService& archive)
    : m_app(app), m_token(std::move(token)) {
    registerCoreCommands(m_commands, fetchOrigins(m_app.config()));
    registerInstallCommand(
        m_commands, std::make_shared<const InstallerPlatform>(linuxInstallerPlatform(m_app.config().updatePublicKeys)));
    storage.registerCommands(m_commands, [&app](const std::string& event, const Json& payload) {
        app.emitToAll(event, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
    });
    registerNotificationCommands(app);
    registerBackupCommands(app);
    archive.registerCommands(m_commands);
    // A channel link routed in another window, for the main window to open; kept until it listens.
    m_commands.add("open_channel_in_main", [&app](const Json& args, CommandContext&, Reply reply) {
        auto url = requireString(args, "open_channel_in_main", "url");
        if (!url) return reply(url.error());
        if (!isChannelPageOf(app.config().previewOrigin, url.value()))
            return reply(Error{"open_channel_in_main: not a channel of the preview host: " + url.value()});
        app.passLink(url.value());
        reply(Json(nullptr));
    });
    // Links given to later starts, kept until the main window asks; other windows get none.
    m_commands.add("take_handed_links", [&app](const Json&, CommandContext& context, Reply reply) {
        if (context.windowLabel != "main") return reply(Json::array());
        reply(Json(app.takeHandedLinks()));
    });
}

void PageBridge::registerNotificationCommands(HostApp& app) {
    m_commands.add("notifications:decision", [&app](const Json&, CommandContext&, Reply reply) {
        reply(Json(app.notifications().appDecision()));
    });
    // The user's answer to the application's own question, kept with the web view's answers;
    // null makes it undecided again.
    m_commands.add("notifications:decide", [&app](const Json& args, CommandContext&, Reply reply) {
        auto allowed = args.find("allowed");
        if (allowed == args.end() || !(allowed->is_boolean() || allowed->is_null()))
            return reply(Error{"notifications:decide: `allowed` must be true, false or null"});
        if (allowed->is_null())
            app.notifications().forget(kAppOrigin);
        else
            app.notifications().remember(kAppOrigin, allowed->get<bool>());
        reply(Json(app.notifications().appDecision()));
    });
    // Shows one notification; only once the user allowed them. A click is told to the calling
    // window as the event "notification-clicked" with the page's `tag`.
    m_commands.add("notifications:show", [&app](const Json& args, CommandContext& context, Reply reply) {
        if (app.notifications().appDecision() != "granted")
            return reply(Error{"notifications: the user has not allowed notifications"});
        auto title = requireString(args, "notifications:show", "title");
        if (!title) return reply(title.error());
        std::string body = args.contains("body") && args["body"].is_string() ? args["body"].get<std::string>() : "";
        std::string tag = args.contains("tag") && args["tag"].is_string() ? args["tag"].get<std::string>() : "";
        // The pages name the button in the interface language; a blank label would leave an empty button.
        std::string action =
            args.contains("action") && args["action"].is_string() ? args["action"].get<std::string>() : "";
        if (action.find_first_not_of(" \t\r\n") == std::string::npos) action = "Open";
        std::string label = context.windowLabel;
        app.notifications().show(
            title.value(), body, action,
            [reply](Result<bool> shown) {
                if (!shown) return reply(shown.error());
                reply(Json(true));
            },
            [&app, label, tag]() {
                app.emitTo(label, "notification-clicked", Json{{"tag", tag}}.dump());
            });
    });
}

void PageBridge::registerBackupCommands(HostApp& app) {
    // Where backups land; the pages show it after each save.
    m_commands.add("backups:folder",
                   [&app](const Json&, CommandContext&, Reply reply) { reply(Json(app.downloads().backupFolder())); });
    // Writes the backup that follows a save into the backup folder under a backup's name, off the
    // main loop: the file, its sync and the clearing of older backups never hold up a window.
    m_commands.add("backups:write", [&app](const Json& args, CommandContext& context, Reply reply) {
        auto name = requireString(args, "backups:write", "name");
        if (!name) return reply(name.error());
        auto text = requireString(args, "backups:write", "text");
        if (!text) return reply(text.error());
        MainLoop* loop = &context.mainLoop;
        std::thread([loop, folder = app.downloads().backupFolder(), folderName = app.downloads().backupFolderName(),
                     name = std::move(name.value()), text = std::move(text.value()),
                     reply = std::move(reply)]() mutable {
            Result<std::string> written = writeBackup(folder, folderName, name, text);
            loop->post([written = std::move(written), reply = std::move(reply)]() mutable {
                if (written)
                    reply(Json(written.value()));
                else
                    reply(written.error());
            });
        }).detach();
    });
    // Opens the backup folder itself, never a path a page names.
    m_commands.add("backups:open-folder", [&app](const Json&, CommandContext&, Reply reply) {
        std::string folder = app.downloads().backupFolder();
        g_mkdir_with_parents(folder.c_str(), 0755);
        openWithDefaultHandler(folder, [reply](Result<bool> outcome) {
            if (!outcome) return reply(outcome.error());
            reply(Json(nullptr));
        });
    });
}

void PageBridge::attachToContentManager(WebKitUserContentManager* content, const std::string& label) {
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "vantrell", nullptr);
    g_signal_connect_data(
        content, "script-message-with-reply-received::vantrell", G_CALLBACK(onScriptMessage),
        new HandlerData{this, label}, [](gpointer data, GClosure*) { delete static_cast<HandlerData*>(data); },
        static_cast<GConnectFlags>(0));
}

void PageBridge::handle(const std::string& label, const Json& message, Reply reply) {
    if (!message.is_object() || !message.contains("token") || message["token"] != m_token)
        return reply(Error{"bridge: the call did not come from the application's pages"});
    auto op = message.find("op");
    if (op == message.end() || !op->is_string()) return reply(Error{"bridge: the call names no operation"});
    const std::string name = op->get<std::string>();
    Json args = message.value("args", Json::object());
    if (!isPermitted(name)) return reply(Error{name + " not allowed. Permissions associated with this command: none"});
    if (m_commands.has(name)) {
        CommandContext context{m_mainLoop, label, [this](const std::string& event, const Json& payload) {
                                   m_app.emitToAll(event, payload.dump());
                               }};
        m_commands.dispatch(name, args, context, std::move(reply));
        return;
    }
    handleShellOperation(label, name, args, std::move(reply));
}

void PageBridge::handleShellOperation(const std::string& label, const std::string& op, const Json& args, Reply reply) {
    if (!args.is_object()) return reply(Error{op + ": the arguments must be an object"});
    if (op == "window:get-by-label") {
        auto target = requireString(args, op, "label");
        if (!target) return reply(target.error());
        if (m_app.findWindow(target.value())) return reply(Json{{"label", target.value()}});
        return reply(Json(nullptr));
    }
    if (op == "window:create") {
        auto target = requireString(args, op, "label");
        if (!target) return reply(target.error());
        auto url = requireString(args, op, "url");
        if (!url) return reply(url.error());
        auto page = knownWindowPage(target.value(), url.value());
        if (!page) return reply(page.error());
        auto width = readSize(args, "width", 800);
        if (!width) return reply(width.error());
        auto height = readSize(args, "height", 600);
        if (!height) return reply(height.error());
        std::string title = args.contains("title") && args["title"].is_string() ? args["title"].get<std::string>()
                                                                                : m_app.config().productName;
        auto created = m_app.createWindow({target.value(), page.value(), title, width.value(), height.value()});
        if (!created) return reply(created.error());
        return reply(Json{{"label", target.value()}});
    }
    if (op == "window:set-focus") {
        std::string target =
            args.contains("label") && args["label"].is_string() ? args["label"].get<std::string>() : label;
        WebWindow* window = m_app.findWindow(target);
        if (!window) return reply(Error{"window: no window with label `" + target + "`"});
        gtk_window_present(GTK_WINDOW(window->window));
        return reply(Json(nullptr));
    }
    if (op == "opener:open-url") {
        auto url = requireString(args, op, "url");
        if (!url) return reply(url.error());
        if (!isOpenableUrl(url.value())) return reply(Error{"opener: not allowed to open url " + url.value()});
        openWithDefaultHandler(url.value(), [reply](Result<bool> outcome) {
            if (!outcome)
                reply(outcome.error());
            else
                reply(Json(nullptr));
        });
        return;
    }
    reply(Error{op + " is not supported on this platform"});
}

}  // namespace vantrell
