#include "downloads.h"

#include <glib/gstdio.h>

#include <cstdlib>
#include <cstdio>
#include <sstream>
#include <vector>

namespace vantrell {
namespace {

struct DecideData {
    Downloads* downloads;
    ExpectedDownload expected;
    bool hasExpectation;
};

std::string askWhereToSave(WebKitWebView* view, const std::string& folder, const std::string& name) {
    GtkWidget* toplevel = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        nullptr, GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr,
        nullptr);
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

}  // namespace

std::string Downloads::downloadFolder() {
    const char* override = std::getenv("VANTRELL_DOWNLOAD_DIR");
    if (override && *override) return override;
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder ? folder : g_get_home_dir();
}

std::string Downloads::safeDestination(const std::string& folder, const std::string& name) {
    std::vector<std::string> parts;
    std::stringstream stream(name);
    std::string part;
    while (std::getline(stream, part, '/')) {
        if (part.empty() || part == "." || part == "..") continue;
        parts.push_back(part);
    }
    if (parts.empty()) return "";
    std::string path = folder;
    for (const auto& p : parts) path += "/" + p;
    return path;
}

void Downloads::attachToContext(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), this);
}

void Downloads::expect(WebKitWebView* view, ExpectedDownload expected) {
    m_expected[view].push_back(std::move(expected));
}

void Downloads::onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto* downloads = static_cast<Downloads*>(self);
    WebKitWebView* view = webkit_download_get_web_view(download);
    auto* data = new DecideData{downloads, {}, false};
    if (auto it = downloads->m_expected.find(view); it != downloads->m_expected.end() && !it->second.empty()) {
        data->expected = std::move(it->second.front());
        data->hasExpectation = true;
        it->second.pop_front();
    }
    g_signal_connect_data(download, "decide-destination", G_CALLBACK(onDecideDestination), data,
                          [](gpointer d, GClosure*) { delete static_cast<DecideData*>(d); },
                          static_cast<GConnectFlags>(0));
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer) {
                         std::fprintf(stderr, "Download failed: %s\n", error ? error->message : "unknown error");
                     }), nullptr);
}

gboolean Downloads::onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer user) {
    auto* data = static_cast<DecideData*>(user);
    std::string name = data->hasExpectation ? data->expected.filename : (suggested ? suggested : "");
    if (name.empty()) name = "download";
    std::string folder = downloadFolder();
    std::string destination = safeDestination(folder, name);
    if (destination.empty()) destination = folder + "/download";
    bool askUser = data->hasExpectation && data->expected.saveAs && !std::getenv("VANTRELL_DOWNLOAD_DIR");
    if (askUser) {
        destination = askWhereToSave(webkit_download_get_web_view(download), folder, name);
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
    return TRUE;
}

}  // namespace vantrell
