// What the user has read: marking, the counts that follow from it, marking everything read and
// taking it back, read state outliving pruned posts, older layouts migrated, and the commands.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../core/archive_service.h"
#include "../core/post_archive.h"
#include "archive_fixture.h"
#include "queue_loop.h"

namespace vantrell {
namespace {

namespace fs = std::filesystem;
// One day in milliseconds; every time in these tests is in milliseconds.
constexpr int64_t kDay = 86'400'000;
// A fixed current time, so that ages and arrival cutoffs are offsets from it and never depend on
// the clock.
constexpr int64_t kNow = 1'800'000'000'000;

ArchivedPage page(const std::string& channel, int64_t first, int64_t last, int64_t published = kNow) {
    ArchivedPage page{{channel, channel, ""}, {}, std::nullopt, false};
    for (int64_t n = first; n <= last; ++n) {
        ArchivedPost post;
        post.number = n;
        post.url = "https://t.me/" + channel + "/" + std::to_string(n);
        post.published = published;
        post.text = "post " + std::to_string(n);
        page.posts.push_back(post);
    }
    return page;
}

// Fixture over ArchiveFileTest, whose m_dir, path() and openArchive() the tests use. It offers two
// ways to read unread state back: the archive's kept count, and a count rebuilt from the
// read-state marks.
class ReadState : public ArchiveFileTest {
protected:
    // Counts only posts that arrived at or after arrivedSince, so 0 counts all. A failed query is
    // reported and yields -1, so the comparison that follows fails too.
    static int64_t unread(PostArchive& archive, const std::string& channel, int64_t arrivedSince = 0) {
        auto counts = archive.unreadCounts({channel}, arrivedSince);
        EXPECT_TRUE(counts.ok()) << counts.error().message;
        return counts ? counts.value()[channel].get<int64_t>() : -1;
    }
    // The unread post numbers of `channel` among `first..last`, found through the read state.
    static std::vector<int64_t> unreadNumbers(PostArchive& archive, const std::string& channel, int64_t first,
                                              int64_t last) {
        auto states = archive.readState({channel});
        EXPECT_TRUE(states.ok());
        // Only one channel was asked for, so its state is the first entry; at() throws instead of
        // reading past an empty result.
        const ChannelReadState& state = states.value().at(0);
        auto has = [](const std::vector<int64_t>& list, int64_t n) {
            return std::find(list.begin(), list.end(), n) != list.end();
        };
        std::vector<int64_t> found;
        for (int64_t n = first; n <= last; ++n) {
            // Read state is a watermark plus exceptions. At or below readUpto a post is read
            // unless listed in `unread`; above it, a post is read only if listed in `read`. For
            // example, readUpto 14 with unread {12} leaves 12 unread among 11..14.
            bool read = n <= state.readUpto ? !has(state.unread, n) : has(state.read, n);
            if (!read) found.push_back(n);
        }
        return found;
    }
};

// Each case starts from a fresh archive holding news 11..20 and other 1..3 and applies its steps
// to news. It then checks which posts are unread, the kept count, the watermark and how many
// exception marks remain. The mark count shows reads that join the run from the watermark fold
// into readUpto instead of staying as marks.
TEST_F(ReadState, MarkingReadAndUnreadGivesTheCountsAndKeepsFewMarks) {
    enum class Op { Read, Unread, AllRead };
    struct Step {
        Op op;
        std::vector<int64_t> numbers;
    };
    // In "a gap filled later", reading 12 completes the run 11..14, so the final state is readUpto
    // 14 with no marks. In "unread above the mark", unreading 18 drops its read mark instead of
    // adding an unread one. In the last case, readUpto passes the newest archived post, 25 against
    // 20.
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<int64_t> unread;  // of posts 11..20
        // The expected watermark after the steps.
        int64_t readUpto;
        // Expected entries in read plus unread together.
        size_t marks;
    } cases[] = {
        {"nothing read", {}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 0, 0},
        {"the newest read, the rest not", {{Op::Read, {20}}}, {11, 12, 13, 14, 15, 16, 17, 18, 19}, 0, 1},
        {"read from the oldest up: the mark moves", {{Op::Read, {11, 12, 13}}}, {14, 15, 16, 17, 18, 19, 20}, 13, 0},
        {"a gap filled later joins the run",
         {{Op::Read, {11, 13, 14}}, {Op::Read, {12}}},
         {15, 16, 17, 18, 19, 20},
         14,
         0},
        {"read twice is read once",
         {{Op::Read, {15, 15}}, {Op::Read, {15}}},
         {11, 12, 13, 14, 16, 17, 18, 19, 20},
         0,
         1},
        {"unread below the mark",
         {{Op::Read, {11, 12, 13, 14}}, {Op::Unread, {12}}},
         {12, 15, 16, 17, 18, 19, 20},
         14,
         1},
        {"unread then read again below the mark",
         {{Op::Read, {11, 12}}, {Op::Unread, {11}}, {Op::Read, {11}}},
         {13, 14, 15, 16, 17, 18, 19, 20},
         12,
         0},
        {"unread above the mark",
         {{Op::Read, {18}}, {Op::Unread, {18}}},
         {11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         0,
         0},
        {"all read", {{Op::Read, {12}}, {Op::AllRead, {}}}, {}, 20, 0},
        {"all read, then one unread", {{Op::AllRead, {}}, {Op::Unread, {19}}}, {19}, 20, 1},
        {"a number never archived read above the rest", {{Op::AllRead, {}}, {Op::Read, {25}}}, {}, 25, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the whole directory gives each case a new archive file, so no marks carry over
        // between cases.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        auto archive = openArchive();
        ASSERT_TRUE(archive);
        ASSERT_TRUE(archive->put(page("news", 11, 20), kNow).ok());
        // A second channel, checked after the steps, catches changes that leak across channels.
        ASSERT_TRUE(archive->put(page("other", 1, 3), kNow).ok());
        for (const auto& step : c.steps) {
            if (step.op == Op::Read) {
                std::vector<PostRef> refs;
                for (int64_t n : step.numbers) refs.push_back(PostRef{"news", n});
                ASSERT_TRUE(archive->markRead(refs, kNow).ok());
            } else if (step.op == Op::Unread) {
                // markUnread takes a single post, so an Unread step uses only its first number.
                ASSERT_TRUE(archive->markUnread(PostRef{"news", step.numbers.at(0)}, kNow).ok());
            } else {
                ASSERT_TRUE(archive->markAllRead({"news"}, kNow).ok());
            }
        }
        EXPECT_EQ(unreadNumbers(*archive, "news", 11, 20), c.unread);
        EXPECT_EQ(unread(*archive, "news"), static_cast<int64_t>(c.unread.size()));
        EXPECT_EQ(unread(*archive, "other"), 3) << "another channel is untouched";
        auto state = archive->readState({"news"}).value().at(0);
        EXPECT_EQ(state.readUpto, c.readUpto);
        EXPECT_EQ(state.read.size() + state.unread.size(), c.marks);
    }
}

// markAllRead returns the prior state of the channels it changed, and undoAllRead restores that
// state field by field. Posts that arrived in between are then judged by the restored watermark
// and marks.
TEST_F(ReadState, AllReadIsUndoneExactlyAndNewPostsAfterItAreUnread) {
    auto archive = openArchive();
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->put(page("news", 1, 10), kNow).ok());
    ASSERT_TRUE(archive->put(page("sport", 1, 5), kNow).ok());
    ASSERT_TRUE(archive->markRead({{"news", 1}, {"news", 2}, {"news", 7}}, kNow).ok());
    ASSERT_TRUE(archive->markUnread({"news", 1}, kNow).ok());
    // Snapshot taken before marking all read, compared entry by entry after the undo.
    auto before = archive->readState({"news", "sport"}).value();

    // A channel the archive never stored does not make the call fail.
    auto undo = archive->markAllRead({"news", "sport", "unknown"}, kNow);
    ASSERT_TRUE(undo.ok()) << undo.error().message;
    EXPECT_EQ(unread(*archive, "news") + unread(*archive, "sport"), 0);
    // New posts after marking all read are unread.
    ASSERT_TRUE(archive->put(page("news", 11, 12), kNow).ok());
    // Posts arriving after all was marked read lie above the new watermark, so both count as
    // unread.
    EXPECT_EQ(unread(*archive, "news"), 2);

    ASSERT_TRUE(archive->undoAllRead(undo.value()).ok());
    auto after = archive->readState({"news", "sport"}).value();
    ASSERT_EQ(after.size(), 2u);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].readUpto, before[i].readUpto) << after[i].channel;
        EXPECT_EQ(after[i].read, before[i].read) << after[i].channel;
        EXPECT_EQ(after[i].unread, before[i].unread) << after[i].channel;
    }
    EXPECT_EQ(unread(*archive, "news"), 10);  // 1 and 3..6, 8..10 and the new 11, 12
    EXPECT_EQ(unread(*archive, "sport"), 5);
}

// Pruning removes rows, but the read marks of a channel still listed outlive them. A channel
// dropped from the list loses its marks with it, and clear() forgets all read state.
TEST_F(ReadState, APrunedPostReadAgainIsStillReadAndAChannelThatLeftTakesItsStateAlong) {
    auto archive = openArchive();
    ASSERT_TRUE(archive);
    // Five old posts and five new ones; the newest and one old are read.
    ASSERT_TRUE(archive->put(page("news", 1, 5, kNow - 400 * kDay), kNow).ok());
    ASSERT_TRUE(archive->put(page("news", 6, 10, kNow), kNow).ok());
    ASSERT_TRUE(archive->markRead({{"news", 2}, {"news", 10}}, kNow).ok());
    ASSERT_TRUE(archive->put(page("gone", 1, 3), kNow).ok());
    ASSERT_TRUE(archive->markRead({{"gone", 2}}, kNow).ok());

    // The third field is the byte cap; at 2^40 it never forces a prune. Only news is listed, so
    // "gone" is pruned as a channel in no topic.
    RetentionRules rules{180, 5, int64_t{1} << 40, 30, {"news"}};
    ASSERT_TRUE(archive->prune(rules, kNow + 31 * kDay).ok());
    // Of the surviving 6..10, only 10 was read, which leaves 4 unread.
    EXPECT_EQ(unread(*archive, "news"), 4) << "6..9 remain unread; the pruned posts no longer count";
    // Older pages read again bring the pruned posts back: the one read stays read.
    ASSERT_TRUE(archive->put(page("news", 1, 5, kNow - 400 * kDay), kNow + 31 * kDay).ok());
    // Post 2 was pruned with its row, yet its read mark survived, so it comes back read alongside
    // 10.
    EXPECT_EQ(unreadNumbers(*archive, "news", 1, 10), (std::vector<int64_t>{1, 3, 4, 5, 6, 7, 8, 9}));

    // The channel that left every topic went, and its marks with it: read anew, it starts unread.
    ASSERT_TRUE(archive->put(page("gone", 1, 3), kNow + 31 * kDay).ok());
    // Post 2 of "gone" was read before the prune, yet all three come back unread.
    EXPECT_EQ(unread(*archive, "gone"), 3);
    // Clearing the archive forgets what was read.
    ASSERT_TRUE(archive->clear().ok());
    ASSERT_TRUE(archive->put(page("news", 10, 10), kNow).ok());
    // Post 10 had been read before the clear and is unread now.
    EXPECT_EQ(unread(*archive, "news"), 1);
}

TEST_F(ReadState, CountsSinceAnArrivalTimeCountOnlyWhatArrivedSince) {
    auto archive = openArchive();
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->put(page("news", 1, 4), kNow).ok());
    // Arrival is the time passed to put, not the post's publication time, which is kNow for all
    // seven posts.
    ASSERT_TRUE(archive->put(page("news", 5, 7), kNow + 1000).ok());
    ASSERT_TRUE(archive->markRead({{"news", 6}, {"news", 1}}, kNow + 2000).ok());
    EXPECT_EQ(unread(*archive, "news"), 5);
    // Posts 5..7 arrived at kNow+1000, and 6 is read, leaving 5 and 7. Nothing arrived by
    // kNow+5000.
    EXPECT_EQ(unread(*archive, "news", kNow + 1000), 2);
    EXPECT_EQ(unread(*archive, "news", kNow + 5000), 0);
    auto counts = archive->unreadCounts({"news", "never"}, 0);
    ASSERT_TRUE(counts.ok());
    // A channel with no posts reports 0 instead of failing or being left out.
    EXPECT_EQ(counts.value(), (Json{{"news", 5}, {"never", 0}}));
}

// The unread posts of `channel` that arrived at or after `since`, each post's state decided on its
// own row, read through a connection of its own.
int64_t countedDirectly(const std::string& path, const std::string& channel, int64_t since) {
    sqlite3* db = nullptr;
    // A read-only connection separate from the archive's, so the count comes from what is
    // committed to the file and not from anything the archive keeps in memory.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    // Restates the rule on each row independently. A post with a read_marks row is unread when
    // that row's read is 0. A post without one is unread when its number is above its channel's
    // read_upto. The join with channels means a post whose channel has no row counts nothing.
    EXPECT_EQ(
        sqlite3_prepare_v2(db,
                           "SELECT count(*) FROM posts p JOIN channels c ON c.id = p.channel LEFT JOIN read_marks "
                           "m ON m.channel = p.channel AND m.number = p.number WHERE p.channel = ?1 AND "
                           "p.first_seen >= ?2 AND CASE WHEN m.read IS NULL THEN p.number > c.read_upto ELSE "
                           "m.read = 0 END",
                           -1, &count, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_bind_text(count, 1, channel.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(count, 2, since);
    // count(*) yields a row unless the statement failed; -1 then cannot match a kept count.
    int64_t found = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return found;
}

// Applies every kind of change in turn: arrivals, posts read again, marks, all-read and its undo,
// pruning by age, topic and size, a reopen, a corrupted stored count, clearing and a damaged file.
// After each step it compares the kept unread count of five channels, at five arrival cutoffs,
// with countedDirectly's row-by-row count. A kept count that drifts is caught at the step that
// caused it.
TEST_F(ReadState, KeptCountsEqualACountOfEveryPostAfterEveryKindOfChange) {
    const std::vector<std::string> channels = {"news", "sport", "bulk", "gone", "never"};
    std::unique_ptr<PostArchive> archive = openArchive();
    ASSERT_TRUE(archive);
    std::vector<ChannelReadState> undo;
    // The second argument is the byte cap, which defaults to 2^40 so that size plays no part. The
    // list names the channels still in a topic.
    auto rules = [](std::vector<std::string> inTopics, int64_t capBytes = int64_t{1} << 40) {
        return RetentionRules{180, 5, capBytes, 30, std::move(inTopics)};
    };
    // A failed ASSERT inside this lambda only returns from the lambda. The step carries on, and
    // the comparisons after it report the damage.
    auto ok = [](const auto& outcome) { ASSERT_TRUE(outcome.ok()) << outcome.error().message; };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"new posts stored",
         [&] {
             ok(archive->put(page("news", 1, 5, kNow - 400 * kDay), kNow));
             ok(archive->put(page("news", 6, 10), kNow));
             ok(archive->put(page("sport", 1, 5, kNow - 150 * kDay), kNow));
             ok(archive->put(page("gone", 1, 3), kNow));
             // Long posts, so that a size cap has something to take.
             ArchivedPage bulk = page("bulk", 1, 300, kNow - 100 * kDay);
             for (auto& post : bulk.posts) post.html = std::string(2000, 'x');
             ok(archive->put(bulk, kNow));
         }},
        {"newer posts arrive later", [&] { ok(archive->put(page("news", 11, 12), kNow + 1000)); }},
        {"old posts read again", [&] { ok(archive->put(page("news", 3, 4, kNow - 400 * kDay), kNow + 2000)); }},
        {"posts marked read",
         [&] {
             ok(archive->markRead({{"news", 1}, {"news", 2}, {"news", 7}, {"news", 11}, {"sport", 5}}, kNow));
             std::vector<PostRef> some;
             // Every third long post from 1: 1, 4, ..., 298, which is 100 marks.
             for (int64_t n = 1; n <= 300; n += 3) some.push_back({"bulk", n});
             ok(archive->markRead(some, kNow));
         }},
        {"posts marked unread, below and above the mark",
         [&] {
             // Reading 1 and 2 put them at or below news's watermark, while 11 lies above it, so
             // each unread takes a different path. Bulk 299 was never read, because 1 + 3k skips
             // it.
             ok(archive->markUnread({"news", 1}, kNow));
             ok(archive->markUnread({"news", 11}, kNow));
             ok(archive->markUnread({"bulk", 299}, kNow));
         }},
        {"a post never archived marked read",
         [&] {
             // News 30 and sport 6 were never stored; a mark on them must not change any count.
             ok(archive->markRead({{"news", 30}, {"sport", 6}}, kNow));
         }},
        {"all marked read",
         [&] {
             auto before = archive->markAllRead({"news", "sport", "never"}, kNow);
             ok(before);
             undo = before.value();
         }},
        {"a new post after all read", [&] { ok(archive->put(page("news", 13, 13), kNow + 3000)); }},
        {"all read undone", [&] { ok(archive->undoAllRead(undo)); }},
        {"pruned by age, each channel's newest kept",
         [&] {
             // All four stored channels are still listed, so only age decides what goes.
             ok(archive->prune(rules({"news", "sport", "bulk", "gone"}), kNow));
         }},
        {"a channel in no topic pruned with its posts",
         [&] {
             // Gone is left out of the list, so this prune takes it with its posts.
             ok(archive->prune(rules({"news", "sport", "bulk"}), kNow + 31 * kDay));
         }},
        {"pruned by the size cap, the oldest of several channels",
         [&] {
             auto stats = archive->stats();
             ok(stats);
             // A cap 100,000 bytes below the current size forces the oldest posts out until the
             // archive fits under it.
             ok(archive->prune(rules({"news", "sport", "bulk"}, stats.value().bytes - 100'000), kNow + 31 * kDay));
             // One slice of the 200 oldest went, across two channels: the five sports posts and 195
             // long ones. News 6..13 and 105 long posts are left.
             EXPECT_EQ(archive->stats().value().posts, 113);
         }},
        {"reopened",
         [&] {
             // Reopening shows the counts survive in the file, not only in the open archive.
             archive.reset();
             archive = openArchive();
             ASSERT_TRUE(archive);
         }},
        {"a count written wrong mends at the next prune",
         [&] {
             // The archive is closed before the file is written through a separate connection.
             archive.reset();
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
             // Overwrites the stored unread count and both arrival columns of every channel. The
             // comparison after this step shows the prune rebuilt them.
             ASSERT_EQ(sqlite3_exec(db, "UPDATE channels SET unread = 999, arrived_first = 1, arrived_last = 1",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
             archive = openArchive();
             ASSERT_TRUE(archive);
             ok(archive->prune(rules({"news", "sport", "bulk"}), kNow + 31 * kDay));
         }},
        {"cleared, then read anew",
         [&] {
             ok(archive->clear());
             ok(archive->put(page("news", 10, 12), kNow + 4000));
         }},
        {"a damaged file set aside for a fresh one",
         [&] {
             archive.reset();
             {
                 // Fills the file with 8192 copies of one byte, so it no longer opens as a
                 // database.
                 std::ofstream damaged(path(), std::ios::binary);
                 damaged << std::string(8192, '\x5a');
             }
             // The SQLite write-ahead log and shared-memory files go too, so nothing of the old
             // pages is left to recover.
             fs::remove(path() + "-wal");
             fs::remove(path() + "-shm");
             bool damaged = false;
             // Opening fails and reports the file as damaged. The test moves the file aside
             // itself, and the next open starts a fresh archive.
             ASSERT_FALSE(PostArchive::open(path(), &damaged).ok());
             ASSERT_TRUE(damaged);
             fs::rename(path(), path() + ".damaged");
             archive = openArchive();
             ASSERT_TRUE(archive);
             ok(archive->put(page("news", 1, 2), kNow));
         }},
    };
    for (const auto& [name, change] : steps) {
        SCOPED_TRACE(name);
        change();
        ASSERT_TRUE(archive);
        // Cutoffs cover all arrivals and points at and between the puts at kNow, kNow+1000,
        // kNow+2000, kNow+3000 and kNow+4000, so counts limited by arrival time are checked too.
        for (int64_t since : {int64_t{0}, kNow, kNow + 1000, kNow + 2500, kNow + 5000}) {
            auto kept = archive->unreadCounts(channels, since);
            ASSERT_TRUE(kept.ok()) << kept.error().message;
            for (const auto& channel : channels)
                EXPECT_EQ(kept.value()[channel].get<int64_t>(), countedDirectly(path(), channel, since))
                    << channel << " since " << since;
        }
    }
    // The walk ended with something left to count.
    EXPECT_EQ(unread(*archive, "news"), 2);
}

// Older layouts, written as their releases wrote them; `extra` adds what each later layout added.
void writeOldArchive(const std::string& path, int version) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Version 1 is the base layout with one channel "old" holding posts 4 and 5, both first seen
    // at 1500. Each higher version appends the schema it added.
    std::string sql =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE channels (id TEXT PRIMARY KEY NOT NULL, title TEXT NOT NULL DEFAULT '', picture TEXT NOT "
        "NULL DEFAULT '', first_seen INTEGER NOT NULL, updated_at INTEGER NOT NULL DEFAULT 0, failed_at INTEGER "
        "NOT NULL DEFAULT 0, failure TEXT NOT NULL DEFAULT '');"
        "CREATE TABLE posts (id INTEGER PRIMARY KEY, channel TEXT NOT NULL, number INTEGER NOT NULL, prev "
        "INTEGER, published INTEGER NOT NULL, first_seen INTEGER NOT NULL, updated_at INTEGER NOT NULL, url TEXT "
        "NOT NULL, plain TEXT NOT NULL, html TEXT NOT NULL, link TEXT NOT NULL, views TEXT NOT NULL, image TEXT "
        "NOT NULL, video_thumb TEXT NOT NULL, video_duration TEXT NOT NULL, flags INTEGER NOT NULL, prices TEXT "
        "NOT NULL, UNIQUE (channel, number));"
        "INSERT INTO channels (id, title, picture, first_seen, updated_at, failed_at, failure) "
        "VALUES ('old', 'Old times', '', 1000, 2000, 0, '');"
        "INSERT INTO posts VALUES (1, 'old', 5, 4, 1500, 1500, 1500, 'https://t.me/old/5', 'five', 'five', "
        "'', '9', '', '', '', 0, 'null');"
        "INSERT INTO posts VALUES (2, 'old', 4, NULL, 1400, 1500, 1500, 'https://t.me/old/4', 'four', 'four', '', "
        "'8', '', '', '', 0, 'null');";
    if (version >= 2)
        sql +=
            "ALTER TABLE channels ADD COLUMN in_topic_at INTEGER NOT NULL DEFAULT 0;"
            "UPDATE channels SET in_topic_at = 2000;"
            "CREATE INDEX posts_by_time ON posts (published);";
    // Version 3 adds a trigram full-text index over the plain text. The "rebuild" insert fills it
    // from the existing posts, and the triggers keep it in step afterwards.
    if (version >= 3)
        sql +=
            "CREATE VIRTUAL TABLE posts_text USING fts5(plain, content='posts', content_rowid='id', "
            "tokenize='trigram');"
            "INSERT INTO posts_text (posts_text) VALUES ('rebuild');"
            "CREATE TRIGGER posts_text_added AFTER INSERT ON posts BEGIN"
            " INSERT INTO posts_text (rowid, plain) VALUES (new.id, new.plain); END;"
            "CREATE TRIGGER posts_text_removed AFTER DELETE ON posts BEGIN"
            " INSERT INTO posts_text (posts_text, rowid, plain) VALUES ('delete', old.id, old.plain); END;"
            "CREATE TRIGGER posts_text_changed AFTER UPDATE OF plain ON posts WHEN old.plain IS NOT new.plain BEGIN"
            " INSERT INTO posts_text (posts_text, rowid, plain) VALUES ('delete', old.id, old.plain);"
            " INSERT INTO posts_text (rowid, plain) VALUES (new.id, new.plain); END;";
    if (version >= 4) sql += "CREATE INDEX posts_by_channel_time ON posts (channel, published);";
    // Read up to post 4, which was then marked unread again: posts 4 and 5 are unread.
    if (version >= 5)
        sql +=
            "ALTER TABLE channels ADD COLUMN read_upto INTEGER NOT NULL DEFAULT 0;"
            "UPDATE channels SET read_upto = 4;"
            "CREATE TABLE read_marks (channel TEXT NOT NULL, number INTEGER NOT NULL, read INTEGER NOT NULL, "
            "PRIMARY KEY (channel, number)) WITHOUT ROWID;"
            "INSERT INTO read_marks VALUES ('old', 4, 0);";
    // Stamps the layout number into the file's user_version.
    sql += "PRAGMA user_version=" + std::to_string(version) + ";";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Layouts 1 and 3 predate read state, so every post already archived counts as read after
// migration and later arrivals count as unread.
TEST_F(ReadState, OlderArchivesAreMigratedWithWhatTheyHeldCountedAsRead) {
    for (int version : {1, 3}) {
        SCOPED_TRACE("from version " + std::to_string(version));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        writeOldArchive(path(), version);
        auto archive = openArchive();
        ASSERT_TRUE(archive);
        EXPECT_EQ(unread(*archive, "old"), 0) << "what was archived before counts as read";
        ASSERT_TRUE(archive->put(page("old", 6, 7), kNow).ok());
        EXPECT_EQ(unread(*archive, "old"), 2);
        ASSERT_TRUE(archive->markRead({{"old", 6}}, kNow).ok());
        ASSERT_TRUE(archive->markUnread({"old", 4}, kNow).ok());
        archive.reset();
        archive = openArchive();  // opened again: migrated once, the marks kept
        ASSERT_TRUE(archive);
        // Post 4 is unread by its mark, 5 is read through migration, 6 by its mark, and 7 is
        // unread above the watermark.
        EXPECT_EQ(unreadNumbers(*archive, "old", 4, 7), (std::vector<int64_t>{4, 7}));
        ArchiveQuery query;
        // Finds the post whose text is "five" both from version 1, which had no text index, and
        // from version 3, which had one.
        query.anyOf = {std::vector<std::string>{"five"}};
        auto search = archive->search(query);
        ASSERT_TRUE(search.ok());
        EXPECT_EQ(search.value().posts.size(), 1u);
    }
}

TEST_F(ReadState, AnArchiveWithReadStateIsMigratedWithItsCountsKept) {
    writeOldArchive(path(), 5);
    auto archive = openArchive();
    ASSERT_TRUE(archive);
    // Version 5 already held read state: read_upto 4 with post 4 marked unread leaves 4 and 5
    // unread. Both arrived at their first_seen of 1500, so a cutoff of 1500 counts them and 1501
    // does not.
    EXPECT_EQ(unread(*archive, "old"), 2);
    EXPECT_EQ(unread(*archive, "old", 1500), 2);
    EXPECT_EQ(unread(*archive, "old", 1501), 0);
    ASSERT_TRUE(archive->put(page("old", 6, 7), kNow).ok());
    ASSERT_TRUE(archive->markRead({{"old", 4}}, kNow).ok());
    // Reading 4 leaves 5, 6 and 7 unread; of these only 6 and 7 arrived at kNow.
    EXPECT_EQ(unread(*archive, "old"), 3);
    EXPECT_EQ(unread(*archive, "old", kNow), 2);
    EXPECT_EQ(unreadNumbers(*archive, "old", 4, 7), (std::vector<int64_t>{5, 6, 7}));
}

// ---- the commands

class ReadCommands : public ReadState {
protected:
    void SetUp() override {
        ReadState::SetUp();
        // The service reads a clock fixed at kNow and registers its commands in the fixture's
        // registry.
        m_service = std::make_unique<ArchiveService>(path(), [] { return kNow; });
        m_service->registerCommands(m_registry);
    }
    void TearDown() override {
        m_service.reset();
        ReadState::TearDown();
    }
    // Dispatches one command, then runs the queued tasks on the test thread until the reply
    // arrives. If no answer comes within 20 seconds it returns an error instead of hanging.
    Result<Json> call(const std::string& name, const Json& args) {
        std::optional<Result<Json>> outcome;
        CommandContext context{m_loop, "main"};
        m_registry.dispatch(name, args, context, [&](Result<Json> r) { outcome = std::move(r); });
        m_loop.runUntil([&] { return outcome.has_value(); }, std::chrono::seconds(20));
        return outcome ? *outcome : Result<Json>(Error{"no answer"});
    }

    testing::QueueLoop m_loop;
    CommandRegistry m_registry;
    std::unique_ptr<ArchiveService> m_service;
};

TEST_F(ReadCommands, MarkCountUndoThroughTheCommands) {
    Json posts = Json::array();
    for (int n = 1; n <= 4; ++n) posts.push_back(Json{{"number", n}, {"url", "u"}, {"published", kNow}});
    ASSERT_TRUE(call("archive:put", {{"channel", {{"id", "news"}}}, {"posts", posts}}).ok());
    Json channels = {{"channels", {"news"}}};
    EXPECT_EQ(call("archive:unread-counts", channels).value(), (Json{{"news", 4}}));
    ASSERT_TRUE(call("archive:mark-read", {{"posts", {{{"channel", "news"}, {"number", 4}}}}}).ok());
    ASSERT_TRUE(call("archive:mark-unread", {{"channel", "news"}, {"number", 4}}).ok());
    ASSERT_TRUE(call("archive:mark-read", {{"posts", {{{"channel", "news"}, {"number", 1}}}}}).ok());
    // Reading 4 then unreading it leaves no mark, and reading 1 moves the watermark to 1, so the
    // whole state is readUpto 1.
    EXPECT_EQ(
        call("archive:read-state", channels).value(),
        (Json::array({{{"channel", "news"}, {"readUpto", 1}, {"read", Json::array()}, {"unread", Json::array()}}})));
    auto undo = call("archive:mark-all-read", channels);
    ASSERT_TRUE(undo.ok()) << undo.error().message;
    EXPECT_EQ(call("archive:unread-counts", channels).value(), (Json{{"news", 0}}));
    // The reply of mark-all-read is passed back unchanged as the arguments of the undo.
    ASSERT_TRUE(call("archive:undo-all-read", undo.value()).ok());
    EXPECT_EQ(call("archive:unread-counts", channels).value(), (Json{{"news", 3}}));
    // Every put took kNow from the service's clock, so nothing arrived at or after kNow+1.
    EXPECT_EQ(call("archive:unread-counts", {{"channels", {"news"}}, {"arrivedSince", kNow + 1}}).value(),
              (Json{{"news", 0}}));
}

// Each malformed call must fail. The final count of 1 shows none of them changed the stored state,
// not even a good post listed beside a bad channel.
TEST_F(ReadCommands, BadArgumentsAreRefusedAndChangeNothing) {
    Json posts = {{{"number", 1}, {"url", "u"}}};
    ASSERT_TRUE(call("archive:put", {{"channel", {{"id", "news"}}}, {"posts", posts}}).ok());
    // Covers wrong shapes, invalid channel names such as a path-like or upper-case one, post
    // number 0, a number given as text, a negative arrival time, and undo records missing their
    // marks or holding a fractional one.
    const std::vector<std::tuple<const char*, const char*, Json>> cases = {
        {"posts not a list", "archive:mark-read", {{"posts", {{"channel", "news"}, {"number", 1}}}}},
        {"a bad channel among good",
         "archive:mark-read",
         {{"posts", {{{"channel", "news"}, {"number", 1}}, {{"channel", "../x"}, {"number", 1}}}}}},
        {"number zero", "archive:mark-read", {{"posts", {{{"channel", "news"}, {"number", 0}}}}}},
        {"a number as text", "archive:mark-unread", {{"channel", "news"}, {"number", "1"}}},
        {"no channel", "archive:mark-unread", {{"number", 1}}},
        {"channels not a list", "archive:mark-all-read", {{"channels", "news"}}},
        {"undo not a list", "archive:undo-all-read", {{"undo", {{"channel", "news"}}}}},
        {"undo without its marks", "archive:undo-all-read", {{"undo", {{{"channel", "news"}, {"readUpto", 0}}}}}},
        {"undo with a fractional mark",
         "archive:undo-all-read",
         {{"undo", {{{"channel", "news"}, {"readUpto", 0}, {"read", {1.5}}, {"unread", Json::array()}}}}}},
        {"a negative arrival time", "archive:unread-counts", {{"channels", {"news"}}, {"arrivedSince", -1}}},
        {"an upper-case channel", "archive:read-state", {{"channels", {"News"}}}},
    };
    for (const auto& [name, command, args] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(call(command, args).ok());
    }
    EXPECT_EQ(call("archive:unread-counts", {{"channels", {"news"}}}).value(), (Json{{"news", 1}}));
}

}  // namespace
}  // namespace vantrell
