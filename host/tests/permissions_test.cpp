/*
 * Pins down three gatekeeping rules. isPermitted is an allow list of exact command names.
 * isOpenableUrl lets only http, https, mailto and tel addresses go to the system, matching the
 * scheme without regard to case. decidePageRequest combines an address, the kind of request and
 * whether a click preceded it into Allow, Refuse or OpenOutside. Each table of cases prints its
 * input on failure, so a mismatch names the case that broke.
 */
#include "../core/permissions.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

// The first list is every operation the pages call; each must pass.
TEST(Permissions, AllowOnlyTheOperationsThePagesCall) {
    for (const char* op : {"fetch_url",
                           "greet",
                           "download_and_install",
                           "window:create",
                           "window:get-by-label",
                           "window:set-focus",
                           "opener:open-url",
                           "storage:get",
                           "storage:set",
                           "storage:remove",
                           "storage:import",
                           "take_handed_links",
                           "open_channel_in_main",
                           "notifications:decision",
                           "notifications:decide",
                           "notifications:show",
                           "backups:folder",
                           "backups:write",
                           "backups:open-folder",
                           "archive:put",
                           "archive:failed",
                           "archive:newest",
                           "archive:older",
                           "archive:stats",
                           "archive:search",
                           "archive:channels",
                           "archive:prune",
                           "archive:clear",
                           "archive:notices",
                           "archive:mark-read",
                           "archive:mark-unread",
                           "archive:mark-all-read",
                           "archive:undo-all-read",
                           "archive:unread-counts",
                           "archive:read-state"})
        EXPECT_TRUE(isPermitted(op)) << op;
    // Near-misses show the match is on the whole string. "FETCH_URL", "fetch_url " and
    // "archive:mark" differ from allowed names only by case, a trailing space or a missing suffix.
    // "storage:" and "archive:" show that a namespace alone grants nothing. The rest exist as
    // operations but no page calls them, so they stay refused.
    for (const char* op : {"", "window:close", "window:destroy", "fs:read-file", "shell:execute", "FETCH_URL",
                           "fetch_url ", "opener:open-path", "process:exit", "storage:clear", "storage:",
                           "notifications:", "backups:open-path", "backups:remove", "archive:", "archive:mark",
                           // operations that no page calls
                           "opener:reveal-item-in-dir", "event:emit", "event:emit-to", "event:listen",
                           "webview:create-webview-window", "app:name", "window:title", "tray:default"})
        EXPECT_FALSE(isPermitted(op)) << op;
}

TEST(Permissions, OnlyWebMailAndPhoneAddressesReachTheSystem) {
    const struct {
        const char* url;
        bool openable;
    } cases[] = {
        {"http://a.b", true},
        {"https://t.me/x", true},
        {"HTTPS://T.ME", true},
        {"hTtP://example.org/path?q=1#f", true},
        {"mailto:a@b.c", true},
        {"MailTo:a@b.c", true},
        {"tel:+972", true},
        {"TEL:+972", true},
        {"sms:+100", false},
        {"ftp://x", false},
        {"ftps://x", false},
        {"callto:+100", false},
        {"xmpp:a@b.c", false},
        {"matrix:u/a:b.c", false},
        {"cid:part@x", false},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"data:text/html,<p>x", false},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"app://localhost/", false},
        {"whatsapp://send?text=x", false},
        {" https://t.me/x", false},
        {"\thttps://t.me/x", false},
        {"https://t.me/x\n", false},
        {"https://t.me/a b", false},
        {"https:t.me", false},
        {"https:///etc/passwd", false},
        {"https://", false},
        {"mailto:", false},
        {"/tmp/x", false},
        {"", false},
        {":nothing", false},
        {"https//missing-colon", false},
        {"ht tp://x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.openable) << c.url;
}

TEST(Permissions, PagesLeadOnlyToTheirOwnPagesOrByAClickToTheSystem) {
    using R = PageRequest;
    using V = Verdict;
    const struct {
        const char* url;
        R request;
        bool gesture;
        V verdict;
    } cases[] = {
        // the window itself stays on the application's pages
        {"app://localhost/index.html", R::TopLevelLoad, false, V::Allow},
        {"app://localhost/options/options.html#topics", R::TopLevelLoad, false, V::Allow},
        {"about:blank", R::TopLevelLoad, false, V::Allow},
        {"https://example.org/", R::TopLevelLoad, true, V::Refuse},
        {"http://127.0.0.1:8080/", R::TopLevelLoad, false, V::Refuse},
        {"app://localhost.evil.org/", R::TopLevelLoad, false, V::Refuse},
        {"file:///etc/passwd", R::TopLevelLoad, false, V::Refuse},
        {"data:text/html,<p>x", R::TopLevelLoad, false, V::Refuse},
        // a clicked link leaves for the system's handler, within the four schemes
        {"https://example.org/", R::LinkNavigation, true, V::OpenOutside},
        {"mailto:a@b.c", R::LinkNavigation, true, V::OpenOutside},
        {"tel:+972", R::LinkNavigation, true, V::OpenOutside},
        {"https://example.org/", R::LinkNavigation, false, V::Refuse},
        {"app://localhost/options/options.html", R::LinkNavigation, false, V::Allow},
        {"sms:+100", R::LinkNavigation, true, V::Refuse},
        {"file:///etc/passwd", R::LinkNavigation, true, V::Refuse},
        {"ftp://x/", R::LinkNavigation, true, V::Refuse},
        {"data:application/dat;charset=utf-8,x", R::LinkNavigation, false, V::Allow},
        {"blob:app://localhost/1234", R::LinkNavigation, false, V::Allow},
        // frames load their own addresses
        {"https://vantrell.app/guide", R::OtherNavigation, false, V::Allow},
        {"about:srcdoc", R::OtherNavigation, false, V::Allow},
        {"app://localhost/options/options.html#topics", R::OtherNavigation, false, V::Allow},
        {"file:///etc/passwd", R::OtherNavigation, false, V::Refuse},
        {"callto:+100", R::OtherNavigation, true, V::Refuse},
        {"xmpp:a@b.c", R::OtherNavigation, false, V::Refuse},
        // new windows never open in the application
        {"https://example.org/", R::NewWindow, true, V::OpenOutside},
        {"HTTPS://EXAMPLE.ORG/", R::NewWindow, true, V::OpenOutside},
        {"https://example.org/", R::NewWindow, false, V::Refuse},
        {"app://localhost/index.html", R::NewWindow, true, V::Refuse},
        {"sms:+100", R::NewWindow, true, V::Refuse},
        {"matrix:u/a:b.c", R::NewWindow, true, V::Refuse},
        {"cid:part@x", R::NewWindow, true, V::Refuse},
        {"ftps://x/", R::NewWindow, true, V::Refuse},
        {" https://example.org/", R::NewWindow, true, V::Refuse},
        {"javascript:alert(1)", R::NewWindow, true, V::Refuse},
        {"data:text/html,x", R::NewWindow, true, V::Refuse},
        {"file:///tmp", R::NewWindow, true, V::Refuse},
    };
    // The request kind is printed as its integer value, with a note when the case came after a
    // click.
    for (const auto& c : cases)
        EXPECT_EQ(decidePageRequest(c.url, c.request, c.gesture), c.verdict)
            << c.url << " as request " << static_cast<int>(c.request) << (c.gesture ? " after a click" : "");
}

}  // namespace
}  // namespace vantrell
