// The post archive: what is stored and read back, the walk back through a channel's history,
// retention, migration of an older layout, damaged files, bad arguments and durability.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../core/archive_service.h"
#include "../core/post_archive.h"
#include "archive_fixture.h"
#include "queue_loop.h"

namespace vantrell {
namespace {

namespace fs = std::filesystem;
// Timestamps here are milliseconds since the epoch, so one day is 86,400,000. kNow is a fixed
// instant that the health test treats as 08:00 UTC, so no result depends on the wall clock.
constexpr int64_t kDay = 86'400'000;
constexpr int64_t kNow = 1'800'000'000'000;

// Builds a post whose URL carries its number. An empty `text` is replaced by "post N", so this
// helper can never produce a post with empty text. The html wraps the text in <b> and views are
// "1K", which lets tests tell a reread by changed html or views.
ArchivedPost post(int64_t number, int64_t published = kNow, std::string text = "") {
    ArchivedPost p;
    p.number = number;
    p.url = "https://t.me/news/" + std::to_string(number);
    p.published = published;
    p.text = text.empty() ? "post " + std::to_string(number) : text;
    p.html = "<b>" + p.text + "</b>";
    p.views = "1K";
    return p;
}

// Posts first..last (inclusive), one an hour back from `newest`.
std::vector<ArchivedPost> run(int64_t first, int64_t last, int64_t newest = kNow) {
    std::vector<ArchivedPost> posts;
    // Post n is published (last - n) hours before `newest`. For example, run(1, 5) puts post 5 at
    // kNow and post 1 four hours earlier, so higher numbers are always newer.
    for (int64_t n = first; n <= last; ++n) posts.push_back(post(n, newest - (last - n) * 3'600'000));
    return posts;
}

ArchivedPage page(const std::string& channel, std::vector<ArchivedPost> posts, std::optional<int64_t> before = {},
                  bool reachedStart = false) {
    // Wraps posts with channel facts derived from the id, title "The <id>" and a picture URL.
    // `before` is the number the page was fetched before, which links it to a newer page.
    // `reachedStart` says the page holds the channel's first post.
    return ArchivedPage{
        {channel, "The " + channel, "https://cdn.example/" + channel + ".jpg"}, std::move(posts), before, reachedStart};
}

std::vector<int64_t> numbers(const Json& posts) {
    // Keeps the posts' order, so comparing the result also checks newest-first ordering.
    std::vector<int64_t> found;
    for (const auto& p : posts) found.push_back(p["number"].get<int64_t>());
    return found;
}

class ArchiveTest : public ArchiveFileTest {
protected:
    Json newest(PostArchive& archive, const std::vector<std::string>& channels, int64_t perChannel = 1000,
                int64_t since = 0) {
        // By default this takes up to 1000 posts per channel with no age limit (since 0). On
        // failure it records a non-fatal failure with the message and returns a null Json, so the
        // test goes on and its later expectations fail.
        auto found = archive.newest(channels, perChannel, since);
        EXPECT_TRUE(found.ok()) << found.error().message;
        return found ? found.value() : Json();
    }
};

TEST_F(ArchiveTest, PostsReadBackExactlyAndARereadUpdatesButKeepsTheFirstSeenTime) {
    // Multibyte UTF-8, including a four-byte sequence, checks that text is stored and read back
    // byte for byte.
    ArchivedPost hebrew = post(7, kNow - kDay, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xF0\x9F\x98\x80");
    hebrew.image = "https://cdn.example/p.jpg";
    hebrew.videoThumb = "https://cdn.example/t.jpg";
    hebrew.videoDuration = "48:12";
    hebrew.hasVideo = hebrew.outsideVideo = true;
    // Prices go in as JSON text and come back as a parsed object, as the ["prices"]["ils"] check
    // below shows.
    hebrew.prices = R"({"ils":99.9,"usd":null,"ilsList":[99.9],"usdList":[]})";
    hebrew.link = "https://shop.example/x";
    {
        // The scope closes this connection before the next one opens, so the reads below see only
        // committed data.
        auto archive = openArchive();
        ASSERT_TRUE(archive);
        ASSERT_TRUE(archive->put(page("news", {hebrew, post(8)}), kNow).ok());
    }
    auto archive = openArchive();  // a fresh connection reads what the first one committed
    ASSERT_TRUE(archive);
    Json read = newest(*archive, {"news"});
    // Post 8 (published kNow) comes before post 7 (a day earlier): newest first.
    ASSERT_EQ(numbers(read["posts"]), (std::vector<int64_t>{8, 7}));
    const Json& back = read["posts"][1];
    EXPECT_EQ(back["channel"], "news");
    EXPECT_EQ(back["text"], hebrew.text);
    EXPECT_EQ(back["html"], hebrew.html);
    EXPECT_EQ(back["url"], hebrew.url);
    EXPECT_EQ(back["published"], hebrew.published);
    EXPECT_EQ(back["image"], hebrew.image);
    EXPECT_EQ(back["videoThumb"], hebrew.videoThumb);
    EXPECT_EQ(back["videoDuration"], "48:12");
    EXPECT_EQ(back["hasVideo"], true);
    EXPECT_EQ(back["outsideVideo"], true);
    EXPECT_EQ(back["prices"]["ils"], 99.9);
    EXPECT_EQ(back["link"], hebrew.link);
    // firstSeen is the time passed to put, not the publish time.
    EXPECT_EQ(back["firstSeen"], kNow);
    ASSERT_EQ(read["channels"].size(), 1u);
    EXPECT_EQ(read["channels"][0]["title"], "The news");
    EXPECT_EQ(read["channels"][0]["updatedAt"], kNow);

    // Read again a day later: edited text and views change, the first-seen time stays.
    ArchivedPost edited = hebrew;
    edited.text = "edited";
    edited.html = "<i>edited</i>";
    edited.views = "2K";
    // The put time moves a day on. The post keeps its number, so it updates the stored row instead
    // of adding one, and the count stays at 2.
    ASSERT_TRUE(archive->put(page("news", {edited}), kNow + kDay).ok());
    read = newest(*archive, {"news"});
    ASSERT_EQ(read["posts"].size(), 2u);
    EXPECT_EQ(read["posts"][1]["text"], "edited");
    EXPECT_EQ(read["posts"][1]["views"], "2K");
    EXPECT_EQ(read["posts"][1]["firstSeen"], kNow);
    EXPECT_EQ(read["channels"][0]["updatedAt"], kNow + kDay);

    // A failure is noted beside the last success; other channels are not mixed in.
    ASSERT_TRUE(archive->recordFailure("news", "connection refused", kNow + 2 * kDay).ok());
    ASSERT_TRUE(archive->put(page("other", {post(1)}), kNow).ok());
    // "absent" was never stored and yields no post. With perChannel 1, only news's newest post, 8,
    // comes back, and channels[0] is still news.
    read = newest(*archive, {"news", "absent"}, 1);
    EXPECT_EQ(numbers(read["posts"]), (std::vector<int64_t>{8}));
    EXPECT_EQ(read["channels"][0]["failure"], "connection refused");
    EXPECT_EQ(read["channels"][0]["failedAt"], kNow + 2 * kDay);
    EXPECT_EQ(read["channels"][0]["updatedAt"], kNow + kDay);
    // since = kNow - 12h drops post 7, which was published a day before kNow, and leaves post 8.
    EXPECT_EQ(newest(*archive, {"news"}, 10, kNow - kDay / 2)["posts"].size(), 1u);  // the age limit
}

TEST_F(ArchiveTest, TheFirstScreenIsTheNewestPostsOfAllTheChannelsByTimeEachChannelHeldToItsShare) {
    auto archive = openArchive();
    ASSERT_TRUE(archive);
    // "a" posts on the hour, "b" half an hour later; "c" is newest of all but not asked for.
    ASSERT_TRUE(archive->put(page("a", run(1, 5)), kNow).ok());
    ASSERT_TRUE(archive->put(page("b", run(11, 15, kNow + 1'800'000)), kNow).ok());
    ASSERT_TRUE(archive->put(page("c", run(21, 25, kNow + kDay)), kNow).ok());
    struct Case {
        const char* name;
        int64_t perChannel;
        int64_t since;
        int64_t limit;
        std::vector<std::string> expected;  // channel:number, newest first
    } cases[] = {
        {"interleaved by time", 100, 0, 5, {"b:15", "a:5", "b:14", "a:4", "b:13"}},
        {"each channel held to its share", 2, 0, 10, {"b:15", "a:5", "b:14", "a:4"}},
        {"the age limit first", 100, kNow - 3'600'000, 10, {"b:15", "a:5", "b:14", "a:4"}},
        {"fewer than the limit", 1, 0, 10, {"b:15", "a:5"}},
    };
    for (const auto& c : cases) {
        // "a" is asked for twice, yet the channel facts hold two entries, so repeats are folded.
        // The fourth argument caps the merged list. In the age case, a:4 sits exactly at since
        // (kNow-1h) and is kept, while b:13 at kNow-1.5h is dropped, so the bound is inclusive.
        auto found = archive->newest({"a", "b", "a"}, c.perChannel, c.since, c.limit);
        ASSERT_TRUE(found.ok()) << c.name << ": " << found.error().message;
        std::vector<std::string> got;
        for (const auto& p : found.value()["posts"])
            got.push_back(p["channel"].get<std::string>() + ":" + std::to_string(p["number"].get<int64_t>()));
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(found.value()["channels"].size(), 2u) << c.name;  // the facts of every channel asked for
    }
}

TEST_F(ArchiveTest, WalksBackThroughLinkedPagesAndSaysWhereTheNetworkMustGoOn) {
    // `fetchBefore` is the number below which the caller must go to the network; nullopt means the
    // archive answered fully. For example, with only 81..100 stored and before=96, limit=50, 15
    // posts (95..81) fall short of 50, so the network must go on below 81.
    struct Step {
        std::vector<ArchivedPage> pages;
        int64_t before;
        int64_t limit;
        std::vector<int64_t> expected;
        std::optional<int64_t> fetchBefore;
        bool reachedStart;
    };
    const std::vector<std::pair<const char*, Step>> cases = {
        {"first page only: the network goes on below its oldest post",
         {{page("c", run(81, 100))}, 96, 50, {95, 94, 93, 92, 91, 90, 89, 88, 87, 86, 85, 84, 83, 82, 81}, 81, false}},
        {"an older page read before 81 joins the runs",
         {{page("c", run(81, 100)), page("c", run(61, 80), 81)}, 81, 5, {80, 79, 78, 77, 76}, std::nullopt, false}},
        {"the walk stops where the older page ends",
         {{page("c", run(81, 100)), page("c", run(61, 80), 81)},
          70,
          50,
          {69, 68, 67, 66, 65, 64, 63, 62, 61},
          61,
          false}},
        {"the channel's first post ends the walk",
         {{page("c", run(1, 20), std::nullopt, true)}, 3, 50, {2, 1}, std::nullopt, true}},
        {"a post never archived: the network is asked before it", {{page("c", run(81, 100))}, 200, 50, {}, 200, false}},
        {"a gap between two first pages is not walked over",
         {{page("c", run(1, 20)), page("c", run(91, 100))}, 95, 50, {94, 93, 92, 91}, 91, false}},
    };
    // Case 2 fills its limit of 5 from the linked older page, so no fetch is needed. Case 3 runs
    // out at 61 because the 61..80 page links to nothing older. Case 6 stops at 91 even though
    // 1..20 is stored, because the two pages carry no link between them.
    for (const auto& [name, step] : cases) {
        SCOPED_TRACE(name);
        // Each case starts from an empty directory, so pages from an earlier case cannot link into
        // this one.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        auto archive = openArchive();
        ASSERT_TRUE(archive);
        for (const auto& p : step.pages) ASSERT_TRUE(archive->put(p, kNow).ok());
        auto older = archive->older("c", step.before, step.limit);
        ASSERT_TRUE(older.ok()) << older.error().message;
        EXPECT_EQ(numbers(older.value().posts), step.expected);
        EXPECT_EQ(older.value().fetchBefore, step.fetchBefore);
        EXPECT_EQ(older.value().reachedStart, step.reachedStart);
    }
}

TEST_F(ArchiveTest, RetentionKeepsWhatTheRulesKeepAndGivesSpaceBack) {
    struct Case {
        const char* name;
        RetentionRules rules;
        std::vector<int64_t> keptInA;  // channel "a": posts 1..10, post n is (10 - n) * 30 days old
        bool bKept;                    // channel "b": one post, in a topic or not
    };
    // Zero for days or count means no limit by that rule, as the "forever" case shows. The fourth
    // value, 30, matches the 30 days the fourth case names for a channel absent from every topic.
    auto rules = [](int64_t keepDays, int64_t keepPosts, int64_t cap, std::vector<std::string> inTopics) {
        return RetentionRules{keepDays, keepPosts, cap, 30, std::move(inTopics)};
    };
    // A 2^40-byte cap is far above anything this test writes, so only the other rules decide.
    const int64_t noCap = int64_t{1} << 40;
    const std::vector<Case> cases = {
        {"forever keeps everything", rules(0, 0, noCap, {"a", "b"}), {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, true},
        {"age: younger than 100 days", rules(100, 0, noCap, {"a", "b"}), {10, 9, 8, 7}, true},
        {"count: the newest 6 stay however old", rules(100, 6, noCap, {"a", "b"}), {10, 9, 8, 7, 6, 5}, true},
        {"a channel in no topic for 30 days goes", rules(0, 0, noCap, {"a"}), {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, false},
        {"the size cap takes the oldest first", rules(0, 1000, 1, {"a", "b"}), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        auto archive = openArchive();
        ASSERT_TRUE(archive);
        std::vector<ArchivedPost> posts;
        for (int64_t n = 1; n <= 10; ++n) {
            ArchivedPost p = post(n, kNow - (10 - n) * 30 * kDay);
            p.html = std::string(20000, 'x');  // enough for the file to shrink visibly
            posts.push_back(p);
        }
        // Both channels were last updated 40 days before the prune. That is over the 30 days that
        // drop b when it is in no topic. b's own post is published at kNow, so age does not remove
        // it.
        ASSERT_TRUE(archive->put(page("a", posts), kNow - 40 * kDay).ok());
        ASSERT_TRUE(archive->put(page("b", {post(1)}), kNow - 40 * kDay).ok());
        auto before = archive->stats();
        ASSERT_TRUE(before.ok());
        auto removed = archive->prune(c.rules, kNow);
        ASSERT_TRUE(removed.ok()) << removed.error().message;
        EXPECT_EQ(numbers(newest(*archive, {"a"})["posts"]), c.keptInA);
        EXPECT_EQ(newest(*archive, {"b"})["posts"].size(), c.bKept ? 1u : 0u);
        auto after = archive->stats();
        ASSERT_TRUE(after.ok());
        EXPECT_EQ(after.value().posts, static_cast<int64_t>(c.keptInA.size() + (c.bKept ? 1 : 0)));
        // Shrinking is checked only where prune reports five or more removals, about 100 KB of
        // html. The forever case removes none, the topic case one and the count case four, so none
        // of them is held to it.
        if (removed.value() >= 5) {
            EXPECT_LT(after.value().bytes, before.value().bytes) << "space given back";
        }
    }
}

TEST_F(ArchiveTest, AFirstVersionArchiveIsMigratedWithItsPosts) {
    {
        // The first layout, as the first release wrote it.
        sqlite3* db = nullptr;
        // The old layout is written with raw SQLite. Post 5's prev column is 4 and post 4's is
        // NULL, a link that the older() check below must follow after migration.
        ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
        const char* v1 =
            "PRAGMA journal_mode=WAL;"
            "CREATE TABLE channels (id TEXT PRIMARY KEY NOT NULL, title TEXT NOT NULL DEFAULT '', picture TEXT NOT "
            "NULL DEFAULT '', first_seen INTEGER NOT NULL, updated_at INTEGER NOT NULL DEFAULT 0, failed_at INTEGER "
            "NOT NULL DEFAULT 0, failure TEXT NOT NULL DEFAULT '');"
            "CREATE TABLE posts (id INTEGER PRIMARY KEY, channel TEXT NOT NULL, number INTEGER NOT NULL, prev "
            "INTEGER, published INTEGER NOT NULL, first_seen INTEGER NOT NULL, updated_at INTEGER NOT NULL, url TEXT "
            "NOT NULL, plain TEXT NOT NULL, html TEXT NOT NULL, link TEXT NOT NULL, views TEXT NOT NULL, image TEXT "
            "NOT NULL, video_thumb TEXT NOT NULL, video_duration TEXT NOT NULL, flags INTEGER NOT NULL, prices TEXT "
            "NOT NULL, UNIQUE (channel, number));"
            "INSERT INTO channels VALUES ('old', 'Old times', '', 1000, 2000, 0, '');"
            "INSERT INTO posts VALUES (1, 'old', 5, 4, 1500, 1500, 1500, 'https://t.me/old/5', 'five', '<b>five</b>', "
            "'', '9', '', '', '', 0, 'null');"
            "INSERT INTO posts VALUES (2, 'old', 4, NULL, 1400, 1500, 1500, 'https://t.me/old/4', 'four', 'four', '', "
            "'8', '', '', '', 0, 'null');"
            "PRAGMA user_version=1;";
        // user_version=1 marks the file as the first layout, which is what triggers the migration
        // on open.
        ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    auto archive = openArchive();
    ASSERT_TRUE(archive);
    Json read = newest(*archive, {"old"});
    EXPECT_EQ(numbers(read["posts"]), (std::vector<int64_t>{5, 4}));
    EXPECT_EQ(read["posts"][0]["html"], "<b>five</b>");
    EXPECT_EQ(read["channels"][0]["title"], "Old times");
    // Only post 4 comes back, reached through the migrated prev link from 5.
    auto older = archive->older("old", 5, 10);
    ASSERT_TRUE(older.ok());
    EXPECT_EQ(numbers(older.value().posts), (std::vector<int64_t>{4}));
    // The channel counts as in a topic from its last update on: kept by a prune soon after.
    ASSERT_TRUE(archive->prune(RetentionRules{0, 0, int64_t{1} << 40, 30, {}}, 2000 + kDay).ok());
    EXPECT_EQ(newest(*archive, {"old"})["posts"].size(), 2u);
    archive.reset();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* version = nullptr;
    // The version is read straight from the file to check that the migration wrote
    // kArchiveVersion.
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr);
    ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(version, 0), kArchiveVersion);
    sqlite3_finalize(version);
    sqlite3_close(db);

    // A file from a newer release is refused, not rewritten.
    ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    bool damaged = true;
    // A version newer than this code knows fails to open. The out-flag stays false, so the file is
    // not treated as damaged or moved aside.
    EXPECT_FALSE(PostArchive::open(path(), &damaged).ok());
    EXPECT_FALSE(damaged);
}

TEST_F(ArchiveTest, ReturnedWritesSurviveTheWriterBeingKilled) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The child writes one post per loop. It reports its number on the pipe only after put has
    // returned, so every reported number was already acknowledged.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        auto archive = PostArchive::open(path());
        // _exit skips the test framework's exit handlers inside the forked child. Each distinct
        // code marks which step failed.
        if (!archive) _exit(3);
        for (int i = 1;; ++i) {
            if (!archive.value()->put(page("burst", {post(i)}), kNow)) _exit(4);
            if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(5);
        }
    }
    close(pipeFds[1]);
    int confirmed = 0;
    // Each read overwrites `confirmed` with the latest number. The loop stops at 100 or when the
    // pipe fails.
    while (confirmed < 100 && read(pipeFds[0], &confirmed, sizeof confirmed) == sizeof confirmed) {
    }
    // SIGKILL gives the child no chance to flush or close anything, so only what put had already
    // made durable can survive.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(pipeFds[0]);
    ASSERT_GE(confirmed, 100);
    auto archive = openArchive();
    ASSERT_TRUE(archive);
    auto stats = archive->stats();
    ASSERT_TRUE(stats.ok());
    // The count may exceed `confirmed`, because posts written after the last report can also be
    // stored.
    EXPECT_GE(stats.value().posts, confirmed);
}

// Every connection opened while this is registered is remembered, so that a test can reach the
// archive's own connection (limits such as max_page_count belong to one connection).
sqlite3* g_lastConnection = nullptr;
// This matches the auto-extension entry signature, so SQLite calls it for each new connection. It
// keeps only the newest one.
int rememberConnection(sqlite3* db, const char**, const void*) {
    g_lastConnection = db;
    return SQLITE_OK;
}

int64_t pragmaNumber(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    // -1 is returned when prepare or step fails or yields no row.
    int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

TEST_F(ArchiveTest, AFullDiskRefusesNewPostsKeepsWhatIsStoredAndWritesAgainOnceThereIsRoom) {
    // The hook is global to the process, so it is registered only around this open.
    // g_lastConnection then holds the connection opened last, during openArchive.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(rememberConnection));
    auto archive = openArchive();
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(rememberConnection));
    ASSERT_TRUE(archive);
    sqlite3* db = g_lastConnection;
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(archive->put(page("news", run(1, 20)), kNow).ok());

    // A database that may not grow past its pages fails its writes with SQLITE_FULL, the same
    // error a full disk gives.
    int64_t pages = pragmaNumber(db, "PRAGMA page_count");
    // Setting max_page_count returns the limit now in force, so equality confirms the cap took
    // effect at the current size.
    ASSERT_EQ(pragmaNumber(db, "PRAGMA max_page_count=" + std::to_string(pages)), pages);
    std::vector<ArchivedPost> large = run(21, 60);
    // Forty posts of 20,000 characters cannot fit in the pages the database already has.
    for (auto& p : large) p.html = std::string(20'000, 'x');
    auto refused = archive->put(page("news", large), kNow + 1);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("the disk is full"), std::string::npos) << refused.error().message;
    // The refused page stored none of 21..60; the 20 earlier posts remain.
    EXPECT_EQ(numbers(newest(*archive, {"news"})["posts"]).size(), 20u);

    // Room again: the same connection writes on.
    pragmaNumber(db, "PRAGMA max_page_count=1073741823");
    ASSERT_TRUE(archive->put(page("news", large), kNow + 2).ok());
    archive.reset();

    auto reopened = openArchive();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->stats().value().posts, 60);
    auto read = newest(*reopened, {"news"}, 1000);
    // With 60 posts stored, the oldest is post 1, so the earlier posts survived the refused write.
    EXPECT_EQ(read["posts"].back()["number"], 1);
}

TEST_F(ArchiveTest, ChannelHealthCountsPostsAndCutsDaysInTheReadersTimeZone) {
    // kNow is 08:00 UTC.
    const int64_t todayUtc = kNow - 8 * 3'600'000;
    const int64_t hour = 3'600'000;
    auto archive = openArchive();
    ASSERT_TRUE(archive);
    std::vector<ArchivedPost> posts = {
        post(1, todayUtc - 40 * kDay),  // beyond the chart
        post(2, todayUtc - 29 * kDay),  // the chart's first day, at midnight UTC
        post(3, todayUtc - hour / 2),   // yesterday 23:30 UTC
        post(4, todayUtc + hour / 2),   // today 00:30 UTC
        post(5, todayUtc + 7 * hour),   // today 07:00 UTC
    };
    // news is updated an hour before kNow and fails at kNow. gone is never put, only failed.
    ASSERT_TRUE(archive->put(page("news", posts), kNow - hour).ok());
    ASSERT_TRUE(archive->recordFailure("news", "HTTP 503", kNow).ok());
    ASSERT_TRUE(archive->put(page("quiet", {post(9, todayUtc - 45 * kDay)}), kNow - 2 * kDay).ok());
    ASSERT_TRUE(archive->recordFailure("gone", "no-channel", kNow).ok());

    struct Case {
        const char* name;
        int64_t offsetMs;
        std::map<int, int64_t> days;  // index (0 oldest, 29 today) to count; every other day 0
    };
    const Case cases[] = {
        {"UTC", 0, {{0, 1}, {28, 1}, {29, 2}}},
        // Two hours east: 23:30 UTC is already today.
        {"UTC+2", 2 * hour, {{0, 1}, {29, 3}}},
        // Two hours west: 00:30 UTC is still yesterday, and midnight UTC of the first day falls
        // on the day before the chart.
        {"UTC-2", -2 * hour, {{28, 2}, {29, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // news is asked for twice, and ghost was never stored or failed. Four entries come back,
        // in the order asked.
        auto found = archive->health({"news", "quiet", "news", "gone", "ghost"}, kNow, c.offsetMs);
        ASSERT_TRUE(found.ok()) << found.error().message;
        const auto& list = found.value();
        ASSERT_EQ(list.size(), 4u);  // asked order, a repeat once
        EXPECT_EQ(list[0].id, "news");
        EXPECT_EQ(list[0].title, "The news");
        EXPECT_EQ(list[0].posts, 5);
        EXPECT_EQ(list[0].newest, todayUtc + 7 * hour);
        EXPECT_EQ(list[0].updatedAt, kNow - hour);
        EXPECT_EQ(list[0].failedAt, kNow);
        EXPECT_EQ(list[0].failure, "HTTP 503");
        std::vector<int64_t> expected(kActivityDays, 0);
        for (auto [day, count] : c.days) expected[static_cast<size_t>(day)] = count;
        EXPECT_EQ(list[0].perDay, expected);

        // Silent for longer than the chart: nothing per day, the newest post tells how long.
        EXPECT_EQ(list[1].id, "quiet");
        EXPECT_EQ(list[1].posts, 1);
        EXPECT_EQ(list[1].newest, todayUtc - 45 * kDay);
        EXPECT_EQ(list[1].perDay, std::vector<int64_t>(kActivityDays, 0));
        // Never read, only failed; and a channel the archive never heard of.
        EXPECT_EQ(list[2].id, "gone");
        EXPECT_EQ(list[2].posts, 0);
        EXPECT_EQ(list[2].newest, 0);
        EXPECT_EQ(list[2].updatedAt, 0);
        EXPECT_EQ(list[2].failure, "no-channel");
        EXPECT_EQ(list[3].id, "ghost");
        EXPECT_EQ(list[3].posts, 0);
        EXPECT_EQ(list[3].failedAt, 0);
        EXPECT_EQ(list[3].title, "");
    }
    // An empty request succeeds with an empty list rather than failing.
    auto none = archive->health({}, kNow, 0);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().empty());
}

// ---- the commands

class ArchiveCommands : public ArchiveTest {
protected:
    void start() {
        // Each start builds a fresh registry and a service on the fixture's path, with the clock
        // fixed at kNow.
        m_registry = CommandRegistry();
        m_service = std::make_unique<ArchiveService>(path(), [] { return kNow; });
        m_service->registerCommands(m_registry);
    }
    void TearDown() override {
        // The service is dropped first, so the archive is closed before the base fixture's
        // teardown runs.
        m_service.reset();
        ArchiveTest::TearDown();
    }
    Result<Json> call(const std::string& name, const Json& args) {
        std::optional<Result<Json>> outcome;
        CommandContext context{m_loop, "main"};
        // Dispatch answers through the callback. The loop runs until an answer arrives or 20
        // seconds pass; with no answer, an error is returned so the test fails instead of hanging.
        m_registry.dispatch(name, args, context, [&](Result<Json> r) { outcome = std::move(r); });
        m_loop.runUntil([&] { return outcome.has_value(); }, std::chrono::seconds(20));
        return outcome ? *outcome : Result<Json>(Error{"no answer"});
    }

    testing::QueueLoop m_loop;
    CommandRegistry m_registry;
    std::unique_ptr<ArchiveService> m_service;
};

Json postJson(int64_t number) {
    // This is the smallest post the put command accepts in these tests, with prices as an object.
    return Json{{"number", number},   {"url", "https://t.me/news/" + std::to_string(number)},
                {"published", kNow},  {"text", "t"},
                {"html", "<b>t</b>"}, {"prices", Json{{"ils", 5}}}};
}

TEST_F(ArchiveCommands, StoreReadWalkStatsAndClear) {
    start();
    Json channel = {{"id", "news"}, {"title", "News"}, {"picture", ""}};
    ASSERT_EQ(call("archive:put", {{"channel", channel}, {"posts", {postJson(10), postJson(11)}}}).value(),
              (Json{{"stored", 2}}));
    auto read = call("archive:newest", {{"channels", {"news"}}, {"perChannel", 1}});
    ASSERT_TRUE(read.ok()) << read.error().message;
    ASSERT_TRUE(read.value().is_string());
    // newest answers with JSON text rather than an object, so it is parsed before its numbers are
    // checked.
    EXPECT_EQ(numbers(Json::parse(read.value().get<std::string>())["posts"]), (std::vector<int64_t>{11}));
    auto older = call("archive:older", {{"channel", "news"}, {"before", 11}, {"limit", 5}});
    ASSERT_TRUE(older.ok());
    // Only post 10 lies below 11, and 1 is under the limit of 5, so the network must go on below
    // 10.
    EXPECT_EQ(older.value()["fetchBefore"], 10);
    EXPECT_EQ(older.value()["reachedStart"], false);
    EXPECT_EQ(numbers(older.value()["posts"]), (std::vector<int64_t>{10}));
    auto stats = call("archive:stats", Json::object());
    ASSERT_TRUE(stats.ok());
    EXPECT_EQ(stats.value()["channels"], 1);
    EXPECT_EQ(stats.value()["posts"], 2);
    EXPECT_GT(stats.value()["bytes"].get<int64_t>(), 0);
    ASSERT_TRUE(call("archive:failed", {{"channel", "news"}, {"reason", "timeout"}}).ok());
    // news is in a topic, so nothing is removed and the count stays at 2.
    ASSERT_TRUE(call("archive:prune", {{"inTopics", {"news"}}}).ok());
    EXPECT_EQ(call("archive:stats", Json::object()).value()["posts"], 2);
    ASSERT_TRUE(call("archive:clear", Json::object()).ok());
    EXPECT_EQ(call("archive:stats", Json::object()).value()["posts"], 0);
    // No damaged file was met at start, so there are no notices.
    EXPECT_EQ(call("archive:notices", Json::object()).value(), Json::array());
}

TEST_F(ArchiveCommands, BadArgumentsRejectAndStoreNothing) {
    start();
    Json channel = {{"id", "news"}, {"title", "News"}};
    Json longText = postJson(1);
    // 300 << 10 is 307,200 characters, the oversized-text case.
    longText["text"] = std::string(300 << 10, 'x');
    const std::vector<std::pair<const char*, Json>> cases = {
        {"no channel", {{"posts", Json::array()}}},
        {"a channel id with a slash", {{"channel", {{"id", "../x"}}}, {"posts", Json::array()}}},
        {"an upper-case channel id", {{"channel", {{"id", "News"}}}, {"posts", Json::array()}}},
        {"posts not a list", {{"channel", channel}, {"posts", "x"}}},
        {"a post without a number", {{"channel", channel}, {"posts", {Json{{"text", "t"}}}}}},
        {"a negative number", {{"channel", channel}, {"posts", {Json{{"number", -3}}}}}},
        {"a fractional number", {{"channel", channel}, {"posts", {Json{{"number", 1.5}}}}}},
        {"a text that is a number", {{"channel", channel}, {"posts", {Json{{"number", 1}, {"html", 5}}}}}},
        {"an oversized text", {{"channel", channel}, {"posts", {longText}}}},
        {"prices not an object", {{"channel", channel}, {"posts", {Json{{"number", 1}, {"prices", "5"}}}}}},
        {"a valid post beside a bad one", {{"channel", channel}, {"posts", {postJson(2), Json{{"number", "3"}}}}}},
    };
    for (const auto& [name, args] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(call("archive:put", args).ok());
    }
    // These cover a channel id with a space, a zero limit, a limit given as a string, before=0 and
    // inTopics given as a string instead of a list.
    EXPECT_FALSE(call("archive:newest", {{"channels", {"a b"}}, {"perChannel", 1}}).ok());
    EXPECT_FALSE(call("archive:newest", {{"channels", {"news"}}, {"perChannel", 1}, {"limit", 0}}).ok());
    EXPECT_FALSE(call("archive:newest", {{"channels", {"news"}}, {"perChannel", 1}, {"limit", "10"}}).ok());
    EXPECT_FALSE(call("archive:older", {{"channel", "news"}, {"before", 0}, {"limit", 1}}).ok());
    EXPECT_FALSE(call("archive:prune", {{"inTopics", "news"}}).ok());
    // No case above stored anything.
    EXPECT_EQ(call("archive:stats", Json::object()).value()["posts"], 0);
}

TEST_F(ArchiveCommands, ADamagedFileIsMovedAsideWithOneNoticeAndANewArchiveStarts) {
    {
        std::ofstream damaged(path(), std::ios::binary);
        // 8192 bytes that are not a SQLite database stand in the archive's place before the
        // service opens it.
        damaged << std::string(8192, '\x5a');
    }
    start();
    auto notices = call("archive:notices", Json::object());
    ASSERT_TRUE(notices.ok());
    ASSERT_EQ(notices.value().size(), 1u);
    EXPECT_EQ(notices.value()[0]["kind"], "damaged");
    // The detail is the path the damaged file was moved to. Its size shows the file was moved
    // unchanged.
    std::string aside = notices.value()[0]["detail"];
    EXPECT_NE(aside.find("archive.db.damaged-"), std::string::npos);
    EXPECT_EQ(fs::file_size(aside), 8192u);                                     // kept as it was
    EXPECT_EQ(call("archive:notices", Json::object()).value(), Json::array());  // told once
    // A new empty archive accepts writes at the original path.
    ASSERT_TRUE(call("archive:put", {{"channel", {{"id", "news"}}}, {"posts", {postJson(1)}}}).ok());
    EXPECT_EQ(call("archive:stats", Json::object()).value()["posts"], 1);
}

TEST_F(ArchiveCommands, ChannelHealthAnswersAsTextAndRefusesBadArguments) {
    start();
    ASSERT_TRUE(call("archive:put", {{"channel", {{"id", "news"}, {"title", "News"}}}, {"posts", {postJson(1)}}}).ok());
    // offsetMinutes 180 is UTC+3. The post published at kNow (08:00 UTC) falls at 11:00 local, so
    // it counts on today, the last perDay entry.
    auto answer = call("archive:channels", {{"channels", {"news", "ghost"}}, {"offsetMinutes", 180}});
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    ASSERT_TRUE(answer.value().is_string());
    Json list = Json::parse(answer.value().get<std::string>());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["title"], "News");
    EXPECT_EQ(list[0]["posts"], 1);
    EXPECT_EQ(list[0]["perDay"].size(), static_cast<size_t>(kActivityDays));
    EXPECT_EQ(list[0]["perDay"].back(), 1);
    EXPECT_EQ(list[1]["id"], "ghost");
    EXPECT_EQ(list[1]["posts"], 0);
    const std::vector<std::pair<const char*, Json>> bad = {
        {"no channels", Json::object()},
        {"a bad id", {{"channels", {"../x"}}}},
        {"an offset past a day", {{"channels", {"news"}}, {"offsetMinutes", 1441}}},
        {"an offset not whole", {{"channels", {"news"}}, {"offsetMinutes", 1.5}}},
    };
    for (const auto& [name, args] : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(call("archive:channels", args).ok());
    }
}

}  // namespace
}  // namespace vantrell
