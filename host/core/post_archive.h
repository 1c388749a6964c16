// The archive of every post the pages have read: one SQLite database of channels and their posts,
// kept so that the window paints at once, reads offline and pages back through history without
// asking the network again. Every write is one transaction on disk (write-ahead log, full sync)
// before the call returns. Not thread-safe: one thread at a time (the archive's worker).
//
// Posts are unique by channel and post number. A post read again updates what changes (views,
// edited text, pictures) and keeps the time it was first seen. Each post may know the number of
// the post before it on the channel (`prev`): pages are runs of consecutive posts, so a page read
// links its posts, and an older page read "before N" links its newest post to N. Walking these
// links pages back through the archive; where a link is missing, the network is asked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "result.h"

struct sqlite3;

namespace vantrell {

// The layout version this build writes; older files are migrated on open.
inline constexpr int kArchiveVersion = 6;

struct ArchivedChannel {
    std::string id;  // the lower-case username
    std::string title;
    std::string picture;
};

struct ArchivedPost {
    int64_t number = 0;
    std::string url;
    int64_t published = 0;  // epoch milliseconds; 0 unknown
    std::string text;       // the plain text, as read
    std::string html;       // the sanitised body markup
    std::string link;
    std::string views;
    std::string image;
    std::string videoThumb;
    std::string videoDuration;
    bool hasVideo = false;
    bool outsideVideo = false;
    std::string prices;  // JSON text of the prices as read
};

// A page of one channel, as read.
struct ArchivedPage {
    ArchivedChannel channel;
    std::vector<ArchivedPost> posts;
    // The page was read as the page before this post number ("?before=N").
    std::optional<int64_t> before;
    // The page has no older page: its oldest post is the channel's first.
    bool reachedStart = false;
};

struct ArchiveStats {
    int64_t channels = 0;
    int64_t posts = 0;
    int64_t bytes = 0;  // the file's size as SQLite counts it
};

struct RetentionRules {
    int64_t keepDays = 180;   // 0: no age limit
    int64_t keepPosts = 500;  // the newest posts of each channel always kept
    int64_t capBytes = int64_t{1} << 30;
    int64_t leftDays = 30;              // posts of a channel in no topic for this long go
    std::vector<std::string> inTopics;  // the channels in a topic now
};

// A search of the archive's texts. Each inner list is one alternative whose words must all occur
// in a post's plain text (as substrings, case folded); a post that holds any alternative is a
// candidate. Words have at least three characters. Without alternatives every post is a candidate.
struct ArchiveQuery {
    std::vector<std::vector<std::string>> anyOf;
    std::optional<std::vector<std::string>> channels = std::nullopt;  // absent: every archived channel
    int64_t limit = 500;
};

// The candidates, newest first, and the facts of their channels; `more` when the limit cut them short.
struct ArchiveCandidates {
    Json posts = Json::array();
    Json channels = Json::array();
    bool more = false;
};

// The days a channel's activity is counted over, today included.
inline constexpr int kActivityDays = 30;

// What the archive knows of one channel's health: its facts, how much it holds, and its posts per
// day over the last kActivityDays days (oldest first, the last entry today).
struct ChannelHealth {
    std::string id;
    std::string title;
    std::string picture;
    int64_t posts = 0;
    int64_t newest = 0;     // the newest post's publication time; 0 none
    int64_t updatedAt = 0;  // the last successful read; 0 never
    int64_t failedAt = 0;   // the last failed read; 0 never
    std::string failure;
    std::vector<int64_t> perDay = std::vector<int64_t>(kActivityDays, 0);
};

// What walking back from a post found: the posts known to come before it, then where to go on.
struct OlderPosts {
    Json posts = Json::array();
    // The post number to read the network's page before, when the archive's run ends there.
    std::optional<int64_t> fetchBefore;
    // Nothing older exists on the channel.
    bool reachedStart = false;
};

// What the user has seen of one channel: every post up to `readUpto` counts as read, except the
// `unread` ones below it that were marked unread again; above it only the `read` ones count as
// read. Kept apart from the posts, so a pruned post read again later is still read.
struct ChannelReadState {
    std::string channel;
    int64_t readUpto = 0;
    std::vector<int64_t> read;    // above readUpto
    std::vector<int64_t> unread;  // at or below readUpto
};

struct PostRef {
    std::string channel;
    int64_t number = 0;
};

class PostArchive {
public:
    // Opens the archive at `path`, creating or migrating it. A file that is not a database, or a
    // damaged one, fails with `damaged` set; other errors leave it unset. Errors start with
    // "archive:".
    static Result<std::unique_ptr<PostArchive>> open(const std::string& path, bool* damaged = nullptr);
    ~PostArchive();
    PostArchive(const PostArchive&) = delete;
    PostArchive& operator=(const PostArchive&) = delete;

    // Stores a page's posts and the channel's facts; the number of posts stored.
    Result<size_t> put(const ArchivedPage& page, int64_t now);
    // Notes that a channel could not be read.
    Result<bool> recordFailure(const std::string& channel, const std::string& reason, int64_t now);

    // The newest `perChannel` posts of each channel published at or after `since` (epoch ms; 0:
    // any time), and the facts of the channels known: {posts: [...], channels: [...]}. With a
    // `limit`, only the newest `limit` of those over all the channels, newest first: what the
    // first screen of a list shows, read without reading every channel's posts.
    Result<Json> newest(const std::vector<std::string>& channels, int64_t perChannel, int64_t since,
                        std::optional<int64_t> limit = std::nullopt);
    // Up to `limit` posts before `before` on `channel`, as far as the archive knows them to follow.
    Result<OlderPosts> older(const std::string& channel, int64_t before, int64_t limit);

    // The posts that may match `query`, for the caller's own matching to decide.
    Result<ArchiveCandidates> search(const ArchiveQuery& query);

    // The health of each channel asked for, in the order asked (repeats once); a channel the
    // archive never heard of comes back empty. Days are counted in the reader's time zone:
    // `utcOffsetMs` is added to UTC before a time is cut into days.
    Result<std::vector<ChannelHealth>> health(const std::vector<std::string>& channels, int64_t now,
                                              int64_t utcOffsetMs);
    // Marks posts read; each channel's high-water mark moves up over the run of read posts above it.
    Result<bool> markRead(const std::vector<PostRef>& posts, int64_t now);
    Result<bool> markUnread(const PostRef& post, int64_t now);
    // Marks every archived post of the channels read; what they were before, for undoAllRead.
    Result<std::vector<ChannelReadState>> markAllRead(const std::vector<std::string>& channels, int64_t now);
    // Puts the channels' read state back as markAllRead found it.
    Result<bool> undoAllRead(const std::vector<ChannelReadState>& before);
    // The number of unread archived posts of each channel; with `arrivedSince` (epoch ms) only those
    // first seen at or after it. {id: count}, for every channel asked.
    Result<Json> unreadCounts(const std::vector<std::string>& channels, int64_t arrivedSince);
    // The read state of each channel asked (a channel never read has readUpto 0 and no marks).
    Result<std::vector<ChannelReadState>> readState(const std::vector<std::string>& channels);

    Result<ArchiveStats> stats();
    // Removes what the rules let go and gives the space back; the number of posts removed.
    Result<int64_t> prune(const RetentionRules& rules, int64_t now);
    Result<bool> clear();

private:
    explicit PostArchive(sqlite3* db) : m_db(db) {}
    Result<bool> migrate(int64_t now);
    Result<int64_t> usedBytes();
    Result<int64_t> readUpto(const std::string& channel, int64_t now);
    Result<bool> advanceReadUpto(const std::string& channel, int64_t upto);
    // Counts again what a channel's row keeps of its posts (unread, first and last arrival); inside
    // the change that moved them.
    Result<bool> recountKept(const std::string& channel);
    Result<bool> recountAllKept();
    template <class Work>
    auto inTransaction(const char* what, Work work) -> decltype(work());

    sqlite3* m_db;
};

}  // namespace vantrell
