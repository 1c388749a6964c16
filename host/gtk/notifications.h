// Desktop notifications for the pages: the permission question, remembered answers, and delivery
// to the desktop through notify-send. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace vantrell {

class Notifications {
public:
    // `stateFile` keeps the user's answers across restarts.
    explicit Notifications(std::string stateFile);

    void attachToContext(WebKitWebContext* context);
    void attachToView(WebKitWebView* view);

    // Records an answer for an origin such as "app://localhost".
    void remember(const std::string& origin, bool allowed);

private:
    void load();
    void save() const;
    static void onInitializePermissions(WebKitWebContext*, gpointer self);
    static gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest*, gpointer self);
    static gboolean onShowNotification(WebKitWebView*, WebKitNotification*, gpointer self);

    std::string m_stateFile;
    std::vector<std::string> m_allowed;
    std::vector<std::string> m_denied;
};

}  // namespace vantrell
