#include "post_archive.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>

#include "sqlite_statement.h"

namespace vantrell {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;

Error failure(sqlite3* db, const std::string& what) {
    if (db && (sqlite3_errcode(db) & 0xff) == SQLITE_FULL) return Error{"archive: " + what + ": the disk is full"};
    return Error{"archive: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory")};
}

bool isDamage(sqlite3* db) {
    int code = db ? (sqlite3_errcode(db) & 0xff) : SQLITE_OK;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

bool execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// What a channel's row keeps of its posts, counted from them: its unread archived posts (those
// above its mark, less those marked read there, plus those marked unread at or below it), and when
// its posts first and last arrived (0: none). Walks the channel's entries in the (channel, number)
// index; the marks are few.
#define KEPT_COUNTS_OF_CHANNEL                                                                                  \
    "unread = (SELECT count(*) FROM posts p WHERE p.channel = channels.id AND p.number > channels.read_upto)"   \
    " - (SELECT count(*) FROM read_marks m CROSS JOIN posts p ON p.channel = m.channel AND p.number = m.number" \
    " WHERE m.channel = channels.id AND m.read = 1 AND m.number > channels.read_upto)"                          \
    " + (SELECT count(*) FROM read_marks m CROSS JOIN posts p ON p.channel = m.channel AND p.number = m.number" \
    " WHERE m.channel = channels.id AND m.read = 0 AND m.number <= channels.read_upto),"                        \
    " arrived_first = coalesce((SELECT first_seen FROM posts INDEXED BY posts_by_channel_arrival"               \
    " WHERE channel = channels.id ORDER BY first_seen LIMIT 1), 0),"                                            \
    " arrived_last = coalesce((SELECT first_seen FROM posts INDEXED BY posts_by_channel_arrival"                \
    " WHERE channel = channels.id ORDER BY first_seen DESC LIMIT 1), 0)"

// The first layout.
constexpr const char* kLayout1 =
    "CREATE TABLE channels ("
    " id TEXT PRIMARY KEY NOT NULL,"
    " title TEXT NOT NULL DEFAULT '',"
    " picture TEXT NOT NULL DEFAULT '',"
    " first_seen INTEGER NOT NULL,"
    " updated_at INTEGER NOT NULL DEFAULT 0,"  // the last successful read
    " failed_at INTEGER NOT NULL DEFAULT 0,"   // the last failed read, and why
    " failure TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE posts ("
    " id INTEGER PRIMARY KEY,"
    " channel TEXT NOT NULL,"
    " number INTEGER NOT NULL,"
    " prev INTEGER,"  // the post before this one on the channel; 0 none; NULL not known
    " published INTEGER NOT NULL,"
    " first_seen INTEGER NOT NULL,"
    " updated_at INTEGER NOT NULL,"
    " url TEXT NOT NULL,"
    " plain TEXT NOT NULL,"  // the text without markup, for searching
    " html TEXT NOT NULL,"
    " link TEXT NOT NULL,"
    " views TEXT NOT NULL,"
    " image TEXT NOT NULL,"
    " video_thumb TEXT NOT NULL,"
    " video_duration TEXT NOT NULL,"
    " flags INTEGER NOT NULL,"  // 1: has a video; 2: the video plays only outside
    " prices TEXT NOT NULL,"
    " UNIQUE (channel, number));";

// Each step takes the layout from version N to N + 1 (the first from an empty file to 1). `?1`
// in a step is the time of the migration.
constexpr const char* kSteps[] = {
    kLayout1,
    // 2: when each channel was last in a topic (channels that leave every topic are let go), and
    // an index for pruning by age.
    "ALTER TABLE channels ADD COLUMN in_topic_at INTEGER NOT NULL DEFAULT 0;"
    "UPDATE channels SET in_topic_at = max(updated_at, first_seen);"
    "CREATE INDEX posts_by_time ON posts (published);",
    // 3: a full-text index of the plain texts. Trigrams find a word inside a longer one (a Hebrew
    // word after its prefix letters); triggers keep it in step with every write.
    "CREATE VIRTUAL TABLE posts_text USING fts5(plain, content='posts', content_rowid='id', tokenize='trigram');"
    "INSERT INTO posts_text (posts_text) VALUES ('rebuild');"
    "CREATE TRIGGER posts_text_added AFTER INSERT ON posts BEGIN"
    " INSERT INTO posts_text (rowid, plain) VALUES (new.id, new.plain); END;"
    "CREATE TRIGGER posts_text_removed AFTER DELETE ON posts BEGIN"
    " INSERT INTO posts_text (posts_text, rowid, plain) VALUES ('delete', old.id, old.plain); END;"
    "CREATE TRIGGER posts_text_changed AFTER UPDATE OF plain ON posts WHEN old.plain IS NOT new.plain BEGIN"
    " INSERT INTO posts_text (posts_text, rowid, plain) VALUES ('delete', old.id, old.plain);"
    " INSERT INTO posts_text (rowid, plain) VALUES (new.id, new.plain); END;",
    // 4: each channel's posts by time, for its newest post and its posts per day without reading
    // the posts themselves.
    "CREATE INDEX posts_by_channel_time ON posts (channel, published);",
    // 5: what the user has read. Each channel's posts up to `read_upto` count as read; the marks are
    // the exceptions (read above it, unread at or below it). What was archived before counts as read.
    "ALTER TABLE channels ADD COLUMN read_upto INTEGER NOT NULL DEFAULT 0;"
    "UPDATE channels SET read_upto = coalesce((SELECT max(number) FROM posts WHERE posts.channel = channels.id), 0);"
    "CREATE TABLE read_marks ("
    " channel TEXT NOT NULL,"
    " number INTEGER NOT NULL,"
    " read INTEGER NOT NULL,"  // 1: read above read_upto; 0: unread at or below it
    " PRIMARY KEY (channel, number)) WITHOUT ROWID;",
    // 6: each channel's unread count and the first and last arrival of its posts, kept with every
    // change so that the counts are read, not counted; and each channel's posts by arrival, for the
    // count of what arrived since a time.
    "CREATE INDEX posts_by_channel_arrival ON posts (channel, first_seen, number);"
    "ALTER TABLE channels ADD COLUMN unread INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE channels ADD COLUMN arrived_first INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE channels ADD COLUMN arrived_last INTEGER NOT NULL DEFAULT 0;"
    "UPDATE channels SET " KEPT_COUNTS_OF_CHANNEL ";",
};
static_assert(sizeof(kSteps) / sizeof(kSteps[0]) == kArchiveVersion);

constexpr const char* kPostColumns =
    "channel, number, url, published, first_seen, plain, html, link, views, image, video_thumb, video_duration, flags, "
    "prices";

Json postJson(Statement& row) {
    int64_t flags = row.integerAt(12);
    Json prices = Json::parse(row.textAt(13), nullptr, false);
    return Json{{"channel", row.textAt(0)},
                {"number", row.integerAt(1)},
                {"url", row.textAt(2)},
                {"published", row.integerAt(3)},
                {"firstSeen", row.integerAt(4)},
                {"text", row.textAt(5)},
                {"html", row.textAt(6)},
                {"link", row.textAt(7)},
                {"views", row.textAt(8)},
                {"image", row.textAt(9)},
                {"videoThumb", row.textAt(10)},
                {"videoDuration", row.textAt(11)},
                {"hasVideo", (flags & 1) != 0},
                {"outsideVideo", (flags & 2) != 0},
                {"prices", prices.is_discarded() ? Json(nullptr) : prices}};
}

// A full-text expression: each word a quoted string, the words of an alternative all required.
std::string matchExpression(const std::vector<std::vector<std::string>>& anyOf) {
    std::string expression;
    for (const auto& words : anyOf) {
        if (!expression.empty()) expression += " OR ";
        expression += "(";
        for (size_t at = 0; at < words.size(); ++at) {
            if (at > 0) expression += " AND ";
            expression += '"';
            for (char c : words[at]) {
                if (c == '"') expression += '"';
                expression += c;
            }
            expression += '"';
        }
        expression += ")";
    }
    return expression;
}

}  // namespace

Result<std::unique_ptr<PostArchive>> PostArchive::open(const std::string& path, bool* damaged) {
    if (damaged) *damaged = false;
    sqlite3* db = nullptr;
    int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<PostArchive> archive(new PostArchive(db));  // closes `db` on every path below
    auto refuse = [&](const std::string& why) -> Error {
        if (damaged) *damaged = isDamage(db);
        return Error{"archive: cannot open " + path + ": " + why};
    };
    if (opened != SQLITE_OK) return refuse(db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    // Space freed by pruning goes back to the file system; only takes effect on a new file.
    if (!execute(db, "PRAGMA auto_vacuum=INCREMENTAL")) return refuse(sqlite3_errmsg(db));
    {
        Statement mode(db, "PRAGMA journal_mode=WAL");
        if (!mode.ok() || mode.step() != SQLITE_ROW) return refuse(sqlite3_errmsg(db));
        if (mode.textAt(0) != "wal") return refuse("no write-ahead log");
    }
    if (!execute(db, "PRAGMA synchronous=FULL")) return refuse(sqlite3_errmsg(db));
    auto migrated = archive->migrate(0);
    if (!migrated) {
        if (damaged) *damaged = isDamage(db);
        return Error{"archive: cannot open " + path + ": " + migrated.error().message};
    }
    return archive;
}

PostArchive::~PostArchive() {
    sqlite3_close_v2(m_db);
}

template <class Work>
auto PostArchive::inTransaction(const char* what, Work work) -> decltype(work()) {
    if (!execute(m_db, "BEGIN IMMEDIATE")) return failure(m_db, what);
    auto outcome = work();
    if (!outcome) {
        execute(m_db, "ROLLBACK");
        return outcome;
    }
    if (!execute(m_db, "COMMIT")) {
        auto error = failure(m_db, what);
        execute(m_db, "ROLLBACK");
        return error;
    }
    return outcome;
}

Result<bool> PostArchive::migrate(int64_t) {
    return inTransaction("migrate", [&]() -> Result<bool> {
        Statement version(m_db, "PRAGMA user_version");
        if (!version.ok() || version.step() != SQLITE_ROW) return failure(m_db, "migrate");
        int64_t at = version.integerAt(0);
        if (at > kArchiveVersion) return Error{"a newer version of the application wrote this archive"};
        for (; at < kArchiveVersion; ++at) {
            if (!execute(m_db, kSteps[at])) return failure(m_db, "migrate");
        }
        std::string set = "PRAGMA user_version=" + std::to_string(kArchiveVersion);
        if (!execute(m_db, set.c_str())) return failure(m_db, "migrate");
        return true;
    });
}

Result<size_t> PostArchive::put(const ArchivedPage& page, int64_t now) {
    return inTransaction("store", [&]() -> Result<size_t> {
        Statement channel(m_db,
                          "INSERT INTO channels (id, title, picture, first_seen, updated_at, in_topic_at) "
                          "VALUES (?1, ?2, ?3, ?4, ?4, ?4) ON CONFLICT (id) DO UPDATE SET "
                          "title = CASE WHEN excluded.title <> '' THEN excluded.title ELSE title END, "
                          "picture = CASE WHEN excluded.picture <> '' THEN excluded.picture ELSE picture END, "
                          "updated_at = excluded.updated_at");
        if (!channel.ok() || !channel.text(1, page.channel.id)
                                  .text(2, page.channel.title)
                                  .text(3, page.channel.picture)
                                  .integer(4, now)
                                  .run())
            return failure(m_db, "store");

        Statement upsert(m_db,
                         "INSERT INTO posts (channel, number, prev, published, first_seen, updated_at, url, plain, "
                         "html, link, views, image, video_thumb, video_duration, flags, prices) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15) "
                         "ON CONFLICT (channel, number) DO UPDATE SET "
                         "prev = coalesce(excluded.prev, prev), published = excluded.published, "
                         "updated_at = excluded.updated_at, url = excluded.url, plain = excluded.plain, "
                         "html = excluded.html, link = excluded.link, views = excluded.views, "
                         "image = excluded.image, video_thumb = excluded.video_thumb, "
                         "video_duration = excluded.video_duration, flags = excluded.flags, prices = excluded.prices");
        if (!upsert.ok()) return failure(m_db, "store");
        std::vector<const ArchivedPost*> ordered;
        for (const auto& post : page.posts) ordered.push_back(&post);
        std::sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->number < b->number; });
        ordered.erase(
            std::unique(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->number == b->number; }),
            ordered.end());
        for (size_t at = 0; at < ordered.size(); ++at) {
            const ArchivedPost& post = *ordered[at];
            upsert.reset();
            upsert.text(1, page.channel.id).integer(2, post.number);
            // A page is a run of consecutive posts: each follows the one before it on the page.
            if (at > 0)
                upsert.integer(3, ordered[at - 1]->number);
            else if (page.reachedStart)
                upsert.integer(3, 0);
            upsert.integer(4, post.published)
                .integer(5, now)
                .text(6, post.url)
                .text(7, post.text)
                .text(8, post.html)
                .text(9, post.link)
                .text(10, post.views)
                .text(11, post.image)
                .text(12, post.videoThumb)
                .text(13, post.videoDuration)
                .integer(14, (post.hasVideo ? 1 : 0) | (post.outsideVideo ? 2 : 0))
                .text(15, post.prices.empty() ? "null" : post.prices);
            if (!upsert.run()) return failure(m_db, "store");
        }
        if (page.before) {
            // The page read before post N ends where N begins (or the channel begins there).
            Statement link(m_db, "UPDATE posts SET prev = ?3 WHERE channel = ?1 AND number = ?2");
            int64_t prev = ordered.empty() ? 0 : ordered.back()->number;
            if (ordered.empty() && !page.reachedStart) prev = -1;
            if (prev >= 0 &&
                (!link.ok() || !link.text(1, page.channel.id).integer(2, *page.before).integer(3, prev).run()))
                return failure(m_db, "store");
        }
        auto counted = recountKept(page.channel.id);
        if (!counted) return counted.error();
        return ordered.size();
    });
}

Result<bool> PostArchive::recordFailure(const std::string& channel, const std::string& reason, int64_t now) {
    return inTransaction("store", [&]() -> Result<bool> {
        Statement update(m_db,
                         "INSERT INTO channels (id, first_seen, failed_at, failure, in_topic_at) "
                         "VALUES (?1, ?2, ?2, ?3, ?2) ON CONFLICT (id) DO UPDATE SET "
                         "failed_at = excluded.failed_at, failure = excluded.failure");
        if (!update.ok() || !update.text(1, channel).integer(2, now).text(3, reason).run())
            return failure(m_db, "store");
        return true;
    });
}

Result<Json> PostArchive::newest(const std::vector<std::string>& channels, int64_t perChannel, int64_t since,
                                 std::optional<int64_t> limit) {
    std::string sql = std::string("SELECT ") + kPostColumns +
                      " FROM posts WHERE channel = ?1 AND published >= ?2 ORDER BY number DESC LIMIT ?3";
    Statement select(m_db, sql.c_str());
    Statement facts(m_db, "SELECT id, title, picture, updated_at, failed_at, failure FROM channels WHERE id = ?1");
    if (!select.ok() || !facts.ok()) return failure(m_db, "read");
    Json posts = Json::array();
    Json known = Json::array();
    std::set<std::string> seen;
    if (limit) {
        // One pass over the channels' posts by time, each channel held to its own share. The
        // posts are put in order by their ids alone, and only those taken are read whole; when no
        // channel can exceed its share, the database stops at the limit.
        std::string ids = Json(channels).dump();
        std::string overAll = std::string("SELECT ") + kPostColumns +
                              " FROM posts WHERE id IN (SELECT id FROM posts WHERE channel IN (SELECT value FROM "
                              "json_each(?1)) AND published >= ?2 ORDER BY published DESC, number DESC LIMIT ?3) "
                              "ORDER BY published DESC, number DESC";
        Statement all(m_db, overAll.c_str());
        if (!all.ok()) return failure(m_db, "read");
        all.text(1, ids).integer(2, since).integer(3, perChannel >= *limit ? *limit : -1);
        std::map<std::string, int64_t> taken;
        int step = SQLITE_DONE;
        while (static_cast<int64_t>(posts.size()) < *limit && (step = all.step()) == SQLITE_ROW) {
            if (++taken[all.textAt(0)] > perChannel) continue;
            posts.push_back(postJson(all));
        }
        if (static_cast<int64_t>(posts.size()) < *limit && step != SQLITE_DONE) return failure(m_db, "read");
    }
    for (const auto& channel : channels) {
        if (!seen.insert(channel).second) continue;
        facts.reset();
        int step = facts.text(1, channel).step();
        if (step == SQLITE_ROW) {
            known.push_back(Json{{"id", facts.textAt(0)},
                                 {"title", facts.textAt(1)},
                                 {"picture", facts.textAt(2)},
                                 {"updatedAt", facts.integerAt(3)},
                                 {"failedAt", facts.integerAt(4)},
                                 {"failure", facts.textAt(5)}});
        } else if (step != SQLITE_DONE) {
            return failure(m_db, "read");
        }
        if (limit) continue;
        select.reset();
        select.text(1, channel).integer(2, since).integer(3, perChannel);
        while ((step = select.step()) == SQLITE_ROW) posts.push_back(postJson(select));
        if (step != SQLITE_DONE) return failure(m_db, "read");
    }
    return Json{{"posts", std::move(posts)}, {"channels", std::move(known)}};
}

Result<OlderPosts> PostArchive::older(const std::string& channel, int64_t before, int64_t limit) {
    std::string sql = std::string("SELECT ") + kPostColumns + ", prev FROM posts WHERE channel = ?1 AND number = ?2";
    Statement select(m_db, sql.c_str());
    if (!select.ok()) return failure(m_db, "read");
    OlderPosts found;
    int64_t at = before;
    int64_t last = before;  // the oldest archived post met so far
    // The post the walk starts from must be archived, else nothing is known about what precedes it.
    for (int64_t taken = -1; taken < limit; ++taken) {
        select.reset();
        int step = select.text(1, channel).integer(2, at).step();
        if (step == SQLITE_DONE) {
            found.fetchBefore = last;  // the run is broken (a post pruned): read on from the network
            return found;
        }
        if (step != SQLITE_ROW) return failure(m_db, "read");
        if (taken >= 0) found.posts.push_back(postJson(select));
        last = at;
        if (select.isNull(14)) {
            found.fetchBefore = at;
            return found;
        }
        int64_t prev = select.integerAt(14);
        if (prev <= 0 || prev >= at) {
            found.reachedStart = prev == 0;
            if (prev != 0) found.fetchBefore = at;
            return found;
        }
        at = prev;
    }
    // The limit is reached: the walk goes on from the last post taken.
    return found;
}

Result<ArchiveCandidates> PostArchive::search(const ArchiveQuery& query) {
    std::string sql = std::string("SELECT ") + kPostColumns + " FROM posts WHERE ";
    if (!query.anyOf.empty()) sql += "id IN (SELECT rowid FROM posts_text WHERE posts_text MATCH ?1) AND ";
    sql += "(?2 IS NULL OR channel IN (SELECT value FROM json_each(?2))) ORDER BY published DESC, id DESC LIMIT ?3";
    Statement select(m_db, sql.c_str());
    if (!select.ok()) return failure(m_db, "search");
    if (!query.anyOf.empty()) select.text(1, matchExpression(query.anyOf));
    if (query.channels) select.text(2, Json(*query.channels).dump());
    select.integer(3, query.limit + 1);
    ArchiveCandidates found;
    int step;
    while ((step = select.step()) == SQLITE_ROW) {
        if (static_cast<int64_t>(found.posts.size()) == query.limit) {
            found.more = true;
            break;
        }
        found.posts.push_back(postJson(select));
    }
    if (step != SQLITE_ROW && step != SQLITE_DONE) return failure(m_db, "search");
    // The facts of the channels the candidates come from, which the caller may not know.
    Statement facts(m_db, "SELECT id, title, picture, updated_at, failed_at, failure FROM channels WHERE id = ?1");
    if (!facts.ok()) return failure(m_db, "search");
    std::set<std::string> seen;
    for (const auto& post : found.posts) {
        const auto& id = post["channel"].get_ref<const std::string&>();
        if (!seen.insert(id).second) continue;
        facts.reset();
        if (facts.text(1, id).step() != SQLITE_ROW) continue;
        found.channels.push_back(Json{{"id", facts.textAt(0)},
                                      {"title", facts.textAt(1)},
                                      {"picture", facts.textAt(2)},
                                      {"updatedAt", facts.integerAt(3)},
                                      {"failedAt", facts.integerAt(4)},
                                      {"failure", facts.textAt(5)}});
    }
    return found;
}

Result<std::vector<ChannelHealth>> PostArchive::health(const std::vector<std::string>& channels, int64_t now,
                                                       int64_t utcOffsetMs) {
    std::vector<ChannelHealth> found;
    std::map<std::string, size_t> at;
    for (const auto& id : channels) {
        if (!at.emplace(id, found.size()).second) continue;
        found.push_back(ChannelHealth{});
        found.back().id = id;
    }
    if (found.empty()) return found;
    Json wanted = Json::array();
    for (const auto& channel : found) wanted.push_back(channel.id);
    std::string ids = wanted.dump();

    // One statement for all channels, answered from the indexes alone.
    Statement facts(m_db,
                    "SELECT w.value, c.title, c.picture, c.updated_at, c.failed_at, c.failure, "
                    "(SELECT count(*) FROM posts p WHERE p.channel = w.value), "
                    "(SELECT max(p.published) FROM posts p WHERE p.channel = w.value) "
                    "FROM json_each(?1) w LEFT JOIN channels c ON c.id = w.value");
    if (!facts.ok()) return failure(m_db, "read");
    facts.text(1, ids);
    int step;
    while ((step = facts.step()) == SQLITE_ROW) {
        auto it = at.find(facts.textAt(0));
        if (it == at.end()) continue;
        ChannelHealth& channel = found[it->second];
        channel.title = facts.textAt(1);
        channel.picture = facts.textAt(2);
        channel.updatedAt = facts.integerAt(3);
        channel.failedAt = facts.integerAt(4);
        channel.failure = facts.textAt(5);
        channel.posts = facts.integerAt(6);
        channel.newest = facts.integerAt(7);
    }
    if (step != SQLITE_DONE) return failure(m_db, "read");

    // Posts per day: each asked channel's recent posts from the (channel, published) index.
    auto floorDiv = [](int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    int64_t today = floorDiv(now + utcOffsetMs, kMsPerDay);
    int64_t firstDay = today - (kActivityDays - 1);
    Statement days(m_db,
                   "SELECT channel, (published + ?2) / 86400000, count(*) FROM posts "
                   "WHERE published >= ?3 AND published < ?4 AND channel IN (SELECT value FROM json_each(?1)) "
                   "GROUP BY 1, 2");
    if (!days.ok()) return failure(m_db, "read");
    days.text(1, ids)
        .integer(2, utcOffsetMs)
        .integer(3, std::max<int64_t>(1, firstDay * kMsPerDay - utcOffsetMs))
        .integer(4, (today + 1) * kMsPerDay - utcOffsetMs);
    while ((step = days.step()) == SQLITE_ROW) {
        auto it = at.find(days.textAt(0));
        int64_t day = days.integerAt(1) - firstDay;
        if (it == at.end() || day < 0 || day >= kActivityDays) continue;
        found[it->second].perDay[static_cast<size_t>(day)] = days.integerAt(2);
    }
    if (step != SQLITE_DONE) return failure(m_db, "read");
    return found;
}

Result<int64_t> PostArchive::readUpto(const std::string& channel, int64_t now) {
    // A channel marked before any of its posts was stored still gets its row.
    Statement add(m_db,
                  "INSERT INTO channels (id, first_seen, in_topic_at) VALUES (?1, ?2, ?2) ON CONFLICT (id) DO NOTHING");
    Statement select(m_db, "SELECT read_upto FROM channels WHERE id = ?1");
    if (!add.ok() || !select.ok() || !add.text(1, channel).integer(2, now).run()) return failure(m_db, "mark");
    if (select.text(1, channel).step() != SQLITE_ROW) return failure(m_db, "mark");
    return select.integerAt(0);
}

// Moves the high-water mark over the read marks above it that no unread archived post interrupts,
// so the marks stay few however much is read.
Result<bool> PostArchive::advanceReadUpto(const std::string& channel, int64_t upto) {
    Statement firstUnread(m_db,
                          "SELECT min(number) FROM posts p WHERE channel = ?1 AND number > ?2 AND NOT EXISTS "
                          "(SELECT 1 FROM read_marks m WHERE m.channel = ?1 AND m.number = p.number)");
    if (!firstUnread.ok() || firstUnread.text(1, channel).integer(2, upto).step() != SQLITE_ROW)
        return failure(m_db, "mark");
    Statement lastRead(m_db,
                       "SELECT max(number) FROM read_marks WHERE channel = ?1 AND number > ?2 AND (?3 IS NULL OR "
                       "number < ?3)");
    if (!lastRead.ok()) return failure(m_db, "mark");
    lastRead.text(1, channel).integer(2, upto);
    if (!firstUnread.isNull(0)) lastRead.integer(3, firstUnread.integerAt(0));
    if (lastRead.step() != SQLITE_ROW) return failure(m_db, "mark");
    if (lastRead.isNull(0)) return true;
    int64_t advanced = lastRead.integerAt(0);
    Statement move(m_db, "UPDATE channels SET read_upto = ?2 WHERE id = ?1");
    Statement drop(m_db, "DELETE FROM read_marks WHERE channel = ?1 AND number > ?2 AND number <= ?3");
    if (!move.ok() || !drop.ok() || !move.text(1, channel).integer(2, advanced).run() ||
        !drop.text(1, channel).integer(2, upto).integer(3, advanced).run())
        return failure(m_db, "mark");
    return true;
}

Result<bool> PostArchive::markRead(const std::vector<PostRef>& posts, int64_t now) {
    return inTransaction("mark", [&]() -> Result<bool> {
        Statement markAbove(m_db, "INSERT OR REPLACE INTO read_marks (channel, number, read) VALUES (?1, ?2, 1)");
        Statement clearBelow(m_db, "DELETE FROM read_marks WHERE channel = ?1 AND number = ?2");
        if (!markAbove.ok() || !clearBelow.ok()) return failure(m_db, "mark");
        std::map<std::string, int64_t> touched;  // channel: its high-water mark
        for (const auto& post : posts) {
            auto known = touched.find(post.channel);
            if (known == touched.end()) {
                auto upto = readUpto(post.channel, now);
                if (!upto) return upto.error();
                known = touched.emplace(post.channel, upto.value()).first;
            }
            Statement& change = post.number > known->second ? markAbove : clearBelow;
            change.reset();
            if (!change.text(1, post.channel).integer(2, post.number).run()) return failure(m_db, "mark");
        }
        for (const auto& [channel, upto] : touched) {
            auto advanced = advanceReadUpto(channel, upto);
            if (!advanced) return advanced;
            auto counted = recountKept(channel);
            if (!counted) return counted;
        }
        return true;
    });
}

Result<bool> PostArchive::markUnread(const PostRef& post, int64_t now) {
    return inTransaction("mark", [&]() -> Result<bool> {
        auto upto = readUpto(post.channel, now);
        if (!upto) return upto.error();
        Statement change(m_db, post.number > upto.value()
                                   ? "DELETE FROM read_marks WHERE channel = ?1 AND number = ?2"
                                   : "INSERT OR REPLACE INTO read_marks (channel, number, read) VALUES (?1, ?2, 0)");
        if (!change.ok() || !change.text(1, post.channel).integer(2, post.number).run()) return failure(m_db, "mark");
        return recountKept(post.channel);
    });
}

Result<std::vector<ChannelReadState>> PostArchive::readState(const std::vector<std::string>& channels) {
    Statement upto(m_db, "SELECT read_upto FROM channels WHERE id = ?1");
    Statement marks(m_db, "SELECT number, read FROM read_marks WHERE channel = ?1 ORDER BY number");
    if (!upto.ok() || !marks.ok()) return failure(m_db, "read");
    std::vector<ChannelReadState> states;
    std::set<std::string> seen;
    for (const auto& channel : channels) {
        if (!seen.insert(channel).second) continue;
        ChannelReadState state{channel, 0, {}, {}};
        upto.reset();
        int step = upto.text(1, channel).step();
        if (step == SQLITE_ROW)
            state.readUpto = upto.integerAt(0);
        else if (step != SQLITE_DONE)
            return failure(m_db, "read");
        marks.reset();
        marks.text(1, channel);
        while ((step = marks.step()) == SQLITE_ROW)
            (marks.integerAt(1) ? state.read : state.unread).push_back(marks.integerAt(0));
        if (step != SQLITE_DONE) return failure(m_db, "read");
        states.push_back(std::move(state));
    }
    return states;
}

Result<std::vector<ChannelReadState>> PostArchive::markAllRead(const std::vector<std::string>& channels, int64_t now) {
    return inTransaction("mark", [&]() -> Result<std::vector<ChannelReadState>> {
        for (const auto& channel : channels) {
            auto upto = readUpto(channel, now);
            if (!upto) return upto.error();
        }
        auto before = readState(channels);
        if (!before) return before.error();
        Statement move(m_db,
                       "UPDATE channels SET read_upto = max(read_upto, coalesce((SELECT max(number) FROM posts "
                       "WHERE channel = ?1), 0)) WHERE id = ?1");
        Statement drop(m_db,
                       "DELETE FROM read_marks WHERE channel = ?1 AND number <= (SELECT read_upto FROM channels "
                       "WHERE id = ?1)");
        if (!move.ok() || !drop.ok()) return failure(m_db, "mark");
        for (const auto& state : before.value()) {
            move.reset();
            drop.reset();
            if (!move.text(1, state.channel).run() || !drop.text(1, state.channel).run()) return failure(m_db, "mark");
            auto counted = recountKept(state.channel);
            if (!counted) return counted.error();
        }
        return before;
    });
}

Result<bool> PostArchive::undoAllRead(const std::vector<ChannelReadState>& before) {
    return inTransaction("mark", [&]() -> Result<bool> {
        Statement move(m_db, "UPDATE channels SET read_upto = ?2 WHERE id = ?1");
        Statement drop(m_db, "DELETE FROM read_marks WHERE channel = ?1");
        Statement mark(m_db, "INSERT OR REPLACE INTO read_marks (channel, number, read) VALUES (?1, ?2, ?3)");
        if (!move.ok() || !drop.ok() || !mark.ok()) return failure(m_db, "mark");
        for (const auto& state : before) {
            move.reset();
            drop.reset();
            if (!move.text(1, state.channel).integer(2, state.readUpto).run() || !drop.text(1, state.channel).run())
                return failure(m_db, "mark");
            // Only marks that agree with the mark they sit beside are exceptions to it.
            for (int64_t number : state.read) {
                if (number <= state.readUpto) continue;
                mark.reset();
                if (!mark.text(1, state.channel).integer(2, number).integer(3, 1).run()) return failure(m_db, "mark");
            }
            for (int64_t number : state.unread) {
                if (number > state.readUpto) continue;
                mark.reset();
                if (!mark.text(1, state.channel).integer(2, number).integer(3, 0).run()) return failure(m_db, "mark");
            }
            auto counted = recountKept(state.channel);
            if (!counted) return counted;
        }
        return true;
    });
}

Result<bool> PostArchive::recountKept(const std::string& channel) {
    Statement recount(m_db, "UPDATE channels SET " KEPT_COUNTS_OF_CHANNEL " WHERE id = ?1");
    if (!recount.ok() || !recount.text(1, channel).run()) return failure(m_db, "count");
    return true;
}

Result<bool> PostArchive::recountAllKept() {
    if (!execute(m_db, "UPDATE channels SET " KEPT_COUNTS_OF_CHANNEL)) return failure(m_db, "count");
    return true;
}

Result<Json> PostArchive::unreadCounts(const std::vector<std::string>& channels, int64_t arrivedSince) {
    // The kept counts. Asked for what arrived since a time, a channel whose posts all arrived since
    // then has its kept count, and one with nothing since then none; otherwise each of its posts
    // that arrived since is decided with its mark, found from the (channel, first_seen, number)
    // index: they are the newest few in everyday use.
    std::string sql = "SELECT c.id, c.unread FROM channels c WHERE c.id IN (SELECT value FROM json_each(?1))";
    if (arrivedSince > 0)
        sql =
            "SELECT c.id, CASE WHEN ?2 > c.arrived_last THEN 0 WHEN ?2 <= c.arrived_first THEN c.unread ELSE "
            "(SELECT count(*) FROM posts p INDEXED BY posts_by_channel_arrival LEFT JOIN read_marks m ON m.channel = "
            "p.channel AND m.number = p.number WHERE p.channel = c.id AND p.first_seen >= ?2 AND CASE WHEN m.read IS "
            "NULL THEN p.number > c.read_upto ELSE m.read = 0 END) END FROM channels c WHERE c.id IN (SELECT value "
            "FROM json_each(?1))";
    Statement count(m_db, sql.c_str());
    if (!count.ok()) return failure(m_db, "count");
    Json counts = Json::object();
    for (const auto& channel : channels) counts[channel] = 0;
    count.text(1, Json(channels).dump());
    if (arrivedSince > 0) count.integer(2, arrivedSince);
    int step;
    while ((step = count.step()) == SQLITE_ROW) counts[count.textAt(0)] = count.integerAt(1);
    if (step != SQLITE_DONE) return failure(m_db, "count");
    return counts;
}

Result<int64_t> PostArchive::usedBytes() {
    Statement pages(m_db,
                    "SELECT (SELECT page_count FROM pragma_page_count()) - "
                    "(SELECT freelist_count FROM pragma_freelist_count()), "
                    "(SELECT page_size FROM pragma_page_size())");
    if (!pages.ok() || pages.step() != SQLITE_ROW) return failure(m_db, "read");
    return pages.integerAt(0) * pages.integerAt(1);
}

Result<ArchiveStats> PostArchive::stats() {
    Statement counts(m_db,
                     "SELECT (SELECT count(*) FROM channels), (SELECT count(*) FROM posts), "
                     "(SELECT page_count FROM pragma_page_count()) * (SELECT page_size FROM pragma_page_size())");
    if (!counts.ok() || counts.step() != SQLITE_ROW) return failure(m_db, "read");
    return ArchiveStats{counts.integerAt(0), counts.integerAt(1), counts.integerAt(2)};
}

Result<int64_t> PostArchive::prune(const RetentionRules& rules, int64_t now) {
    auto removed = inTransaction("prune", [&]() -> Result<int64_t> {
        Statement seen(m_db, "UPDATE channels SET in_topic_at = ?2 WHERE id = ?1");
        if (!seen.ok()) return failure(m_db, "prune");
        for (const auto& channel : rules.inTopics) {
            seen.reset();
            if (!seen.text(1, channel).integer(2, now).run()) return failure(m_db, "prune");
        }
        // Channels in no topic for a while go with their posts.
        Statement left(m_db, "DELETE FROM posts WHERE channel IN (SELECT id FROM channels WHERE in_topic_at < ?1)");
        Statement leftChannels(m_db, "DELETE FROM channels WHERE in_topic_at < ?1");
        if (!left.ok() || !leftChannels.ok()) return failure(m_db, "prune");
        int64_t leftBefore = now - rules.leftDays * kMsPerDay;
        if (!left.integer(1, leftBefore).run()) return failure(m_db, "prune");
        // Rows the statement itself removed (the text index's triggers change rows too).
        int64_t postsRemoved = sqlite3_changes(m_db);
        if (!leftChannels.integer(1, leftBefore).run()) return failure(m_db, "prune");
        // Read state goes with its channel; for the channels kept it outlives their pruned posts.
        if (!execute(m_db, "DELETE FROM read_marks WHERE channel NOT IN (SELECT id FROM channels)"))
            return failure(m_db, "prune");
        // Old posts go, except each channel's newest.
        if (rules.keepDays > 0) {
            Statement old(m_db,
                          "DELETE FROM posts WHERE published < ?1 AND id NOT IN (SELECT id FROM (SELECT id, "
                          "row_number() OVER (PARTITION BY channel ORDER BY number DESC) AS rank FROM posts) "
                          "WHERE rank <= ?2)");
            if (!old.ok() || !old.integer(1, now - rules.keepDays * kMsPerDay).integer(2, rules.keepPosts).run())
                return failure(m_db, "prune");
            postsRemoved += sqlite3_changes(m_db);
        }
        // Every channel is counted again: what went is gone from the counts, and a count kept wrong
        // by anything else mends here.
        auto counted = recountAllKept();
        if (!counted) return counted.error();
        return postsRemoved;
    });
    if (!removed) return removed;
    int64_t total = removed.value();
    // Over the size cap, the oldest posts of all go, a slice at a time, whatever the other rules.
    for (;;) {
        auto used = usedBytes();
        if (!used) return used.error();
        if (used.value() <= rules.capBytes) break;
        auto slice = inTransaction("prune", [&]() -> Result<int64_t> {
            Statement touched(
                m_db, "SELECT DISTINCT channel FROM (SELECT channel FROM posts ORDER BY published, id LIMIT 200)");
            if (!touched.ok()) return failure(m_db, "prune");
            std::vector<std::string> channels;
            int step;
            while ((step = touched.step()) == SQLITE_ROW) channels.push_back(touched.textAt(0));
            if (step != SQLITE_DONE) return failure(m_db, "prune");
            Statement oldest(m_db,
                             "DELETE FROM posts WHERE id IN (SELECT id FROM posts ORDER BY published, id LIMIT 200)");
            if (!oldest.ok() || !oldest.run()) return failure(m_db, "prune");
            auto removed = static_cast<int64_t>(sqlite3_changes(m_db));
            for (const auto& channel : channels) {
                auto counted = recountKept(channel);
                if (!counted) return counted.error();
            }
            return removed;
        });
        if (!slice) return slice.error();
        if (slice.value() == 0) break;
        total += slice.value();
    }
    if (!execute(m_db, "PRAGMA incremental_vacuum")) return failure(m_db, "prune");
    return total;
}

Result<bool> PostArchive::clear() {
    auto cleared = inTransaction("clear", [&]() -> Result<bool> {
        if (!execute(m_db, "DELETE FROM posts; DELETE FROM channels; DELETE FROM read_marks;"))
            return failure(m_db, "clear");
        return true;
    });
    if (!cleared) return cleared;
    if (!execute(m_db, "PRAGMA incremental_vacuum")) return failure(m_db, "clear");
    return true;
}

}  // namespace vantrell
