// Desktop notifications for the pages: the user's answer (asked by the pages, kept here across
// restarts) and delivery to the desktop through notify-send. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "../core/result.h"

namespace vantrell {

class Notifications {
public:
    // `stateFile` keeps the user's answers across restarts.
    explicit Notifications(std::string stateFile);

    // Refuses the web view's own notification permission requests; the pages never use them.
    static void attachToView(WebKitWebView* view);

    // Records an answer for an origin such as "app://localhost".
    void remember(const std::string& origin, bool allowed);
    // Forgets the answer for an origin: it is asked again.
    void forget(const std::string& origin);

    // The user's answer for the application's own pages: "granted", "denied" or "default" (not
    // decided yet), as the web platform names them.
    std::string appDecision() const;

    // Shows a notification on the desktop for the application's pages, with a button labelled
    // `actionLabel` (in the interface language). `shown` hears once whether it reached the
    // notification server; `clicked` is called if the user then clicks it or its button.
    using Shown = std::function<void(Result<bool>)>;
    void show(const std::string& title, const std::string& body, const std::string& actionLabel, Shown shown,
              std::function<void()> clicked);

private:
    void load();
    void save() const;
    static gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest*, gpointer);

    std::string m_stateFile;
    std::vector<std::string> m_allowed;
    std::vector<std::string> m_denied;
};

}  // namespace vantrell
