/*
 * Checks how notification text is shaped before it reaches notify-send. A body has ampersands,
 * angle brackets, quotes and apostrophes written as entities. It has backslashes doubled and
 * newlines and tabs written as backslash escapes. Other control bytes become spaces, and
 * multi-byte UTF-8 passes through intact. A summary keeps markup characters as they are.
 */
#include "../core/notification_text.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

TEST(NotificationText, BodiesArriveAsPlainText) {
    const struct {
        const char* text;
        const char* body;  // what notify-send is given
    } cases[] = {
        {"plain words", "plain words"},
        {"<b>bold</b> <i>x</i> <u>y</u>", "&lt;b&gt;bold&lt;/b&gt; &lt;i&gt;x&lt;/i&gt; &lt;u&gt;y&lt;/u&gt;"},
        {"<a href=\"https://evil.example\">click</a>",
         "&lt;a href=&quot;https://evil.example&quot;&gt;click&lt;/a&gt;"},
        {"<img src='file:///etc/x'/>", "&lt;img src=&apos;file:///etc/x&apos;/&gt;"},
        {"Deals & coupons &amp;", "Deals &amp; coupons &amp;amp;"},
        {"C:\\new\\table \\101", "C:\\\\new\\\\table \\\\101"},
        {"two\nlines\tand a tab", "two\\nlines\\tand a tab"},
        {"bell\a and nul-free\x1b[31m", "bell  and nul-free [31m"},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D <b>", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D &lt;b&gt;"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(notificationBody(c.text), c.body) << c.text;
}

TEST(NotificationText, SummariesStayOnOneLine) {
    EXPECT_EQ(notificationSummary("Deals & <Coupons>"), "Deals & <Coupons>");
    // Newline, carriage return and ESC each become one space, so the eleven-byte input gives an
    // eleven-character summary.
    EXPECT_EQ(notificationSummary("two\nlines\r\x1b"), "two lines  ");
}

}  // namespace
}  // namespace vantrell
