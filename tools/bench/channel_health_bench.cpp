// The Channels tab's figures from the post archive: 1,000 channels of 500 archived posts each
// (a post every three hours, so about half fall in the chart's 30 days), every channel's counts,
// newest post and posts per day in one call. Anchor, measured in the same run on the same file:
// the same figures asked one channel at a time, and a plain count of every post.
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_archive.h"

using namespace vantrell;
using namespace vantrell::bench;

namespace {

constexpr int kChannels = 1000;
constexpr int kPerChannel = 500;
constexpr int kRuns = 11;
constexpr int64_t kNow = 1'800'000'000'000;
constexpr int64_t kHour = 3'600'000;

}  // namespace

int main() {
    BenchFolder folder("health-bench");
    const std::string path = folder.archivePath();
    const std::vector<std::string> ids = channelIds(kChannels);
    {
        auto written = openArchive(path);
        if (!written) return 1;
        FillPlan plan;
        plan.channels = kChannels;
        plan.perChannel = kPerChannel;
        plan.perPage = kPerChannel;
        plan.title = [](int c) { return "Bench " + std::to_string(c); };
        plan.post = [](int c, int n, ArchivedPost& post) {
            // Channels post at their own minute of the hour, so their posts interleave in time.
            post.published = kNow - int64_t{kPerChannel - n} * 3 * kHour - c * 60'000;
            post.text = "A post of about the usual length, with a price of " + std::to_string(n) + " and a link";
            post.html = "<b>" + post.text + "</b> <a href=\"https://shop.example/item\">shop</a>";
            post.views = "1.2K";
        };
        plan.storedAt = [](int, int) { return kNow; };
        if (!fill(*written, plan)) return 1;
    }
    auto opened = openArchive(path);
    if (!opened) return 1;
    auto& archive = *opened;

    int64_t recent = 0;
    double together = medianMs(kRuns, [&] {
        auto found = archive.health(ids, kNow, 2 * kHour);
        recent = 0;
        for (const auto& channel : found.value())
            for (int64_t day : channel.perDay) recent += day;
    });
    double oneByOne = medianMs(kRuns, [&] {
        for (const auto& id : ids) (void)archive.health({id}, kNow, 2 * kHour);
    });
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    double countAll =
        medianMs(kRuns, [&] { sqlite3_exec(db, "SELECT count(*) FROM posts", nullptr, nullptr, nullptr); });
    sqlite3_close(db);

    std::printf("channel health, %d channels of %d posts (%lld of them in the last 30 days)\n", kChannels, kPerChannel,
                static_cast<long long>(recent));
    std::printf("  every channel in one call                   median %8.2f ms\n", together);
    std::printf("  anchor: the same, one channel at a time     median %8.2f ms  (%.1fx)\n", oneByOne,
                oneByOne / together);
    std::printf("  anchor: count(*) of every post              median %8.2f ms\n", countAll);
    return 0;
}
