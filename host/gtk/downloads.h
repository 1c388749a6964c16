// Saves the pages' link downloads (generated backup and collection files). Main thread only.
//
// The page tells the host the intended name first (operation "download:expect"), because the web
// view reduces a download attribute to a bare file name: "Vantrell/backup.dat" keeps its folder
// only this way. Without an expectation the web view's suggested name is used.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <map>
#include <string>

namespace vantrell {

struct ExpectedDownload {
    std::string filename;  // may hold folders, separated by "/"
    bool saveAs = false;   // ask the user where to save
};

class Downloads {
public:
    void attachToContext(WebKitWebContext* context);
    // Queues the name for the next download started by the window's view.
    void expect(WebKitWebView* view, ExpectedDownload expected);

    // The folder downloads land in: VANTRELL_DOWNLOAD_DIR, else the user's download folder.
    static std::string downloadFolder();
    // Joins `name` below `folder`, dropping empty, "." and ".." segments; empty if nothing is left.
    static std::string safeDestination(const std::string& folder, const std::string& name);

private:
    static void onDownloadStarted(WebKitWebContext*, WebKitDownload*, gpointer self);
    static gboolean onDecideDestination(WebKitDownload*, gchar* suggested, gpointer self);

    std::map<WebKitWebView*, std::deque<ExpectedDownload>> m_expected;
};

}  // namespace vantrell
