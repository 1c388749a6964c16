#include "downloads.h"

#include <glib/gstdio.h>

#include <cstdio>
#include <cstdlib>

#include "../core/backup_files.h"
#include "../core/download_names.h"

namespace vantrell {
namespace {

std::string askWhereToSave(WebKitWebView* view, const std::string& folder, const std::string& name) {
    GtkWidget* toplevel = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(nullptr, GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                    GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    gtk_file_chooser_set_current_folder(files, folder.c_str());
    gchar* base = g_path_get_basename(name.c_str());
    gtk_file_chooser_set_current_name(files, base);
    g_free(base);
    std::string chosen;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        gchar* path = gtk_file_chooser_get_filename(files);
        if (path) chosen = path;
        g_free(path);
    }
    g_object_unref(chooser);
    return chosen;
}

struct PruneTask {
    std::string folder;
    std::string folderName;
};

}  // namespace

std::string Downloads::downloadFolder() {
    const char* override = std::getenv("VANTRELL_DOWNLOAD_DIR");
    if (override && *override) return override;
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder ? folder : g_get_home_dir();
}

std::string Downloads::backupFolder() const {
    return downloadFolder() + "/" + m_backupFolderName;
}

void Downloads::attachToContext(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), this);
}

void Downloads::onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), self);
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer) {
                         std::fprintf(stderr, "Download failed: %s\n", error ? error->message : "unknown error");
                     }),
                     nullptr);
}

gboolean Downloads::onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer self) {
    auto* downloads = static_cast<Downloads*>(self);
    DownloadName name = decodeDownloadName(suggested ? suggested : "");
    std::string folder = downloadFolder();
    std::string destination = downloadPathInside(folder, name.filename);
    if (destination.empty()) destination = folder + "/download";
    // Tests name a download folder and never see a dialog.
    if (name.saveAs && !std::getenv("VANTRELL_DOWNLOAD_DIR")) {
        destination = askWhereToSave(webkit_download_get_web_view(download), folder, name.filename);
        if (destination.empty()) {
            webkit_download_cancel(download);
            return TRUE;
        }
    } else {
        gchar* parent = g_path_get_dirname(destination.c_str());
        g_mkdir_with_parents(parent, 0755);
        g_free(parent);
    }
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, destination.c_str());
    // A finished backup makes room: the backup folder keeps only the newest ones.
    const std::string& app = downloads->m_backupFolderName;
    if (!app.empty() && name.filename.size() > app.size() && name.filename.compare(0, app.size() + 1, app + "/") == 0 &&
        isBackupFileName(name.filename.substr(app.size() + 1), app)) {
        auto* prune = new PruneTask{downloads->backupFolder(), app};
        g_signal_connect_data(
            download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer data) {
                auto* task = static_cast<PruneTask*>(data);
                pruneBackups(task->folder, task->folderName);
            }),
            prune, [](gpointer data, GClosure*) { delete static_cast<PruneTask*>(data); },
            static_cast<GConnectFlags>(0));
    }
    return TRUE;
}

}  // namespace vantrell
