#include "../core/permissions.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

TEST(Permissions, AllowOnlyTheListedOperations) {
    for (const char* op : {"fetch_url",
                           "greet",
                           "download_and_install",
                           "window:create",
                           "window:get-by-label",
                           "window:set-focus",
                           "opener:open-url",
                           "event:emit",
                           "app:version",
                           "storage:get",
                           "storage:set",
                           "storage:remove",
                           "storage:import",
                           "take_handed_links",
                           "notifications:decision",
                           "notifications:decide",
                           "notifications:show",
                           "backups:folder",
                           "backups:open-folder",
                           "archive:put",
                           "archive:newest",
                           "archive:older",
                           "archive:search",
                           "archive:prune",
                           "archive:notices"})
        EXPECT_TRUE(isPermitted(op)) << op;
    for (const char* op : {"", "window:close", "window:destroy", "fs:read-file", "shell:execute", "FETCH_URL",
                           "fetch_url ", "opener:open-path", "process:exit", "storage:clear",
                           "storage:", "notifications:", "backups:open-path", "backups:remove"})
        EXPECT_FALSE(isPermitted(op)) << op;
}

TEST(Permissions, OpenerAcceptsFourSchemes) {
    for (const char* url : {"http://a.b", "https://t.me/x", "HTTPS://T.ME", "mailto:a@b.c", "tel:+972"})
        EXPECT_TRUE(isOpenableUrl(url)) << url;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "app://localhost/", "ftp://x", "/tmp/x", "",
                            ":nothing", "https//missing-colon"})
        EXPECT_FALSE(isOpenableUrl(url)) << url;
}

}  // namespace
}  // namespace vantrell
