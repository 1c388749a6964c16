#include "opener.h"

#include <glib.h>

namespace vantrell {
namespace {

struct PendingOpen {
    std::string target;
    OpenDone done;
};

void onChildExit(GPid pid, gint status, gpointer data) {
    auto* pending = static_cast<PendingOpen*>(data);
    g_spawn_close_pid(pid);
    GError* error = nullptr;
    bool ok = g_spawn_check_wait_status(status, &error);
    if (pending->done) {
        if (ok)
            pending->done(true);
        else
            pending->done(Error{std::string("opener: the default handler failed for ") + pending->target + ": " +
                                (error ? error->message : "unknown error")});
    }
    if (error) g_error_free(error);
    delete pending;
}

}  // namespace

void openWithDefaultHandler(const std::string& target, OpenDone done) {
    // The target is one argument of an argument vector, never parsed by a shell.
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(target.c_str()), nullptr};
    GPid pid = 0;
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                       &pid, &error)) {
        std::string message = std::string("opener: cannot start the default handler: ") + error->message;
        g_error_free(error);
        if (done) done(Error{message});
        return;
    }
    g_child_watch_add(pid, onChildExit, new PendingOpen{target, std::move(done)});
}

}  // namespace vantrell
