// Unread counts for the topic tabs: 1,000 channels of 500 archived posts, 50 topics of 40 channels
// each (channels shared between topics), every tab's count from one count per channel. Each
// channel's newest 50 posts arrived an hour after the rest. Read state as after a first load
// (nothing read) and as after a day of reading (each channel read up to its newest 20 posts, with
// a few exceptions on either side); in both, also the count of what arrived since a time (all of
// it, and the newest 50). Anchors, measured in the same run on the same file: every post's read
// state decided one post at a time (posts joined to their marks), and each channel's count walked
// from its posts and marks on every call.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench_archive.h"

using namespace vantrell;
using namespace vantrell::bench;

namespace {

constexpr int kChannels = 1000;
constexpr int kPerChannel = 500;
constexpr int kArrivedLater = 50;
constexpr int kTopics = 50;
constexpr int kPerTopic = 40;
constexpr int kRuns = 21;
constexpr int64_t kNow = 1'700'000'000'000;
constexpr int64_t kHour = 3'600'000;

std::string channelName(int c) {
    return "bench_" + std::to_string(c);
}

// Every topic's count: the channels' counts summed per topic; the sum of all tabs, as a check.
int64_t tabCounts(PostArchive& archive, const std::vector<std::string>& channels, int64_t arrivedSince = 0) {
    auto counts = archive.unreadCounts(channels, arrivedSince);
    if (!counts) return -1;
    int64_t total = 0;
    for (int t = 0; t < kTopics; ++t)
        for (int i = 0; i < kPerTopic; ++i)
            total += counts.value()[channelName((t * 20 + i) % kChannels)].get<int64_t>();
    return total;
}

// The tabs' total from each channel's count, as `perChannel` counts them (sorted by channel).
int64_t tabTotal(const std::vector<std::pair<std::string, int64_t>>& perChannel) {
    int64_t total = 0;
    for (int t = 0; t < kTopics; ++t)
        for (int i = 0; i < kPerTopic; ++i) {
            auto found = std::lower_bound(perChannel.begin(), perChannel.end(),
                                          std::pair{channelName((t * 20 + i) % kChannels), int64_t{0}});
            if (found != perChannel.end() && found->first == channelName((t * 20 + i) % kChannels))
                total += found->second;
        }
    return total;
}

std::vector<std::pair<std::string, int64_t>> countsOf(sqlite3* db, const char* sql, const std::string& ids) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (!ids.empty()) sqlite3_bind_text(statement, 1, ids.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::pair<std::string, int64_t>> counts;
    while (sqlite3_step(statement) == SQLITE_ROW)
        counts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                            sqlite3_column_int64(statement, 1));
    sqlite3_finalize(statement);
    std::sort(counts.begin(), counts.end());
    return counts;
}

// The first anchor: each post's state decided on its own row.
int64_t perPost(sqlite3* db) {
    return tabTotal(countsOf(db,
                             "SELECT p.channel, sum(CASE WHEN m.read IS NULL THEN p.number > c.read_upto ELSE m.read = "
                             "0 END) FROM posts p JOIN channels c ON c.id = p.channel LEFT JOIN read_marks m ON "
                             "m.channel = p.channel AND m.number = p.number GROUP BY p.channel",
                             ""));
}

// The second anchor: each channel's posts above its mark counted from the (channel, number) index,
// with its marks, on every call.
int64_t walked(sqlite3* db, const std::string& ids) {
    return tabTotal(countsOf(
        db,
        "SELECT c.id, (SELECT count(*) FROM posts p WHERE p.channel = c.id AND p.number > c.read_upto) + "
        "coalesce((SELECT sum(CASE m.read WHEN 0 THEN 1 ELSE -1 END) FROM read_marks m JOIN posts p ON p.channel = "
        "m.channel AND p.number = m.number WHERE m.channel = c.id), 0) FROM channels c WHERE c.id IN (SELECT value "
        "FROM json_each(?1))",
        ids));
}

struct Figures {
    double tabs, query, anchor, walk, allArrived, newestArrived;
    int64_t tabsTotal, anchorTotal, walkTotal, allArrivedTotal, newestArrivedTotal;
};

Figures measure(PostArchive& archive, sqlite3* db, const std::vector<std::string>& channels) {
    Figures f{};
    std::string ids = Json(channels).dump();
    f.tabs = medianMs(kRuns, [&] { f.tabsTotal = tabCounts(archive, channels); });
    f.query = medianMs(kRuns, [&] { (void)archive.unreadCounts(channels, 0); });
    f.anchor = medianMs(kRuns, [&] { f.anchorTotal = perPost(db); });
    f.walk = medianMs(kRuns, [&] { f.walkTotal = walked(db, ids); });
    f.allArrived = medianMs(kRuns, [&] { f.allArrivedTotal = tabCounts(archive, channels, kNow); });
    f.newestArrived = medianMs(kRuns, [&] { f.newestArrivedTotal = tabCounts(archive, channels, kNow + kHour); });
    return f;
}

void print(const char* state, const Figures& f) {
    auto total = [](int64_t n) { return static_cast<long long>(n); };
    std::printf("  %-58s median %8.2f ms  (tabs total %lld)\n", state, f.tabs, total(f.tabsTotal));
    std::printf("    of which the host's query                                median %8.2f ms\n", f.query);
    std::printf("    arrived since a time: all of it                          median %8.2f ms  (tabs total %lld)\n",
                f.allArrived, total(f.allArrivedTotal));
    std::printf("    arrived since a time: the newest %d                      median %8.2f ms  (tabs total %lld)\n",
                kArrivedLater, f.newestArrived, total(f.newestArrivedTotal));
    std::printf("    anchor: each post's state on its own row                 median %8.2f ms  (%.1fx; total %lld)\n",
                f.anchor, f.anchor / f.tabs, total(f.anchorTotal));
    std::printf("    anchor: each channel counted from its posts on each call median %8.2f ms  (%.1fx; total %lld)\n",
                f.walk, f.walk / f.tabs, total(f.walkTotal));
}

}  // namespace

int main() {
    BenchFolder folder("unread-bench");
    auto archive = openArchive(folder.archivePath());
    if (!archive) return 1;
    FillPlan plan;
    plan.channels = kChannels;
    plan.perChannel = kPerChannel;
    plan.perPage = kArrivedLater;
    plan.post = [](int, int n, ArchivedPost& post) {
        post.published = kNow + n * 60'000;
        post.text = "post " + std::to_string(n);
        post.html = post.text;
    };
    plan.storedAt = [](int, int from) { return from > kPerChannel - kArrivedLater ? kNow + kHour : kNow; };
    if (!fill(*archive, plan)) return 1;
    const std::vector<std::string> channels = channelIds(kChannels);
    sqlite3* db = nullptr;
    sqlite3_open_v2(folder.archivePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);

    Figures nothingRead = measure(*archive, db, channels);
    // A day of reading: up to post 480, then three read above and two marked unread below.
    for (const auto& channel : channels) {
        if (!archive->markAllRead({channel}, kNow)) return 1;
        if (!archive->undoAllRead({ChannelReadState{channel, kPerChannel - 20, {485, 490, 495}, {100, 200}}})) return 1;
    }
    Figures partlyRead = measure(*archive, db, channels);
    sqlite3_close(db);

    std::printf("unread counts, %d channels of %d archived posts, %d topic tabs of %d channels\n", kChannels,
                kPerChannel, kTopics, kPerTopic);
    print("nothing read (500 unread a channel), every tab", nothingRead);
    print("partly read (19 unread a channel), every tab", partlyRead);
    return 0;
}
