// Unread counts for the topic tabs: 1,000 channels of 500 archived posts, 50 topics of 40 channels
// each (channels shared between topics), every tab's count from one count per channel. Read state
// as after a day of reading (each channel read up to its newest 20 posts, with a few exceptions on
// either side), and as after a first load (nothing read). Anchor, measured in the same run on the
// same file: every post's read state decided one post at a time (posts joined to their marks).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "post_archive.h"

using namespace vantrell;
namespace fs = std::filesystem;

namespace {

constexpr int kChannels = 1000;
constexpr int kPerChannel = 500;
constexpr int kTopics = 50;
constexpr int kPerTopic = 40;
constexpr int kRuns = 21;

template <class Work>
double medianMs(Work work) {
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string channelName(int c) {
    return "bench_" + std::to_string(c);
}

// Every topic's count: the channels' counts summed per topic; the sum of all tabs, as a check.
int64_t tabCounts(PostArchive& archive, const std::vector<std::string>& channels) {
    auto counts = archive.unreadCounts(channels, 0);
    if (!counts) return -1;
    int64_t total = 0;
    for (int t = 0; t < kTopics; ++t)
        for (int i = 0; i < kPerTopic; ++i)
            total += counts.value()[channelName((t * 20 + i) % kChannels)].get<int64_t>();
    return total;
}

// The anchor: each post's state decided on its own row.
int64_t perPost(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT p.channel, sum(CASE WHEN m.read IS NULL THEN p.number > c.read_upto ELSE m.read = 0 END) "
        "FROM posts p JOIN channels c ON c.id = p.channel LEFT JOIN read_marks m ON m.channel = "
        "p.channel AND m.number = p.number GROUP BY p.channel",
        -1, &statement, nullptr);
    std::vector<std::pair<std::string, int64_t>> counts;
    while (sqlite3_step(statement) == SQLITE_ROW)
        counts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                            sqlite3_column_int64(statement, 1));
    sqlite3_finalize(statement);
    std::sort(counts.begin(), counts.end());
    int64_t total = 0;
    for (int t = 0; t < kTopics; ++t)
        for (int i = 0; i < kPerTopic; ++i) {
            auto found = std::lower_bound(counts.begin(), counts.end(),
                                          std::pair{channelName((t * 20 + i) % kChannels), int64_t{0}});
            if (found != counts.end() && found->first == channelName((t * 20 + i) % kChannels)) total += found->second;
        }
    return total;
}

}  // namespace

int main() {
    fs::path dir = fs::temp_directory_path() / ("vantrell-unread-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string path = (dir / "archive.db").string();
    auto opened = PostArchive::open(path);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().message.c_str());
        return 1;
    }
    auto& archive = *opened.value();
    std::vector<std::string> channels;
    int64_t now = 1'700'000'000'000;
    for (int c = 0; c < kChannels; ++c) {
        channels.push_back(channelName(c));
        ArchivedPage page{{channels.back(), "Bench", ""}, {}, std::nullopt, false};
        for (int n = 1; n <= kPerChannel; ++n) {
            ArchivedPost post;
            post.number = n;
            post.url = "https://t.me/" + channels.back() + "/" + std::to_string(n);
            post.published = now + n * 60'000;
            post.text = "post " + std::to_string(n);
            post.html = post.text;
            page.posts.push_back(std::move(post));
        }
        if (!archive.put(page, now)) return 1;
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);

    int64_t firstTotal = 0, firstAnchorTotal = 0;
    double first = medianMs([&] { firstTotal = tabCounts(archive, channels); });
    double firstAnchor = medianMs([&] { firstAnchorTotal = perPost(db); });

    // A day of reading: up to post 480, then three read above and two marked unread below.
    for (const auto& channel : channels) {
        if (!archive.markAllRead({channel}, now)) return 1;
        if (!archive.undoAllRead({ChannelReadState{channel, kPerChannel - 20, {485, 490, 495}, {100, 200}}})) return 1;
    }
    int64_t readTotal = 0, readAnchorTotal = 0;
    double read = medianMs([&] { readTotal = tabCounts(archive, channels); });
    double readAnchor = medianMs([&] { readAnchorTotal = perPost(db); });
    double query = medianMs([&] { (void)archive.unreadCounts(channels, 0); });
    int64_t arrivedTotal = 0;
    double arrived = medianMs([&] {
        auto counts = archive.unreadCounts(channels, now);
        arrivedTotal = counts ? static_cast<int64_t>(counts.value().size()) : -1;
    });
    sqlite3_close(db);

    std::printf("unread counts, %d channels of %d archived posts, %d topic tabs of %d channels\n", kChannels,
                kPerChannel, kTopics, kPerTopic);
    std::printf("  partly read (19 unread a channel), every tab     median %8.2f ms  (tabs total %lld)\n", read,
                static_cast<long long>(readTotal));
    std::printf("    of which the host's query                      median %8.2f ms\n", query);
    std::printf("  anchor: each post's state on its own row         median %8.2f ms  (%.1fx; total %lld)\n", readAnchor,
                readAnchor / read, static_cast<long long>(readAnchorTotal));
    std::printf("  nothing read (500 unread a channel), every tab   median %8.2f ms  (tabs total %lld)\n", first,
                static_cast<long long>(firstTotal));
    std::printf("  anchor: each post's state on its own row         median %8.2f ms  (%.1fx; total %lld)\n",
                firstAnchor, firstAnchor / first, static_cast<long long>(firstAnchorTotal));
    std::printf("  partly read, only what arrived since a time      median %8.2f ms  (%lld channels)\n", arrived,
                static_cast<long long>(arrivedTotal));
    opened.value().reset();
    fs::remove_all(dir);
    return 0;
}
