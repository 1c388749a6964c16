// The Channels tab's figures from the post archive: 1,000 channels of 500 archived posts each
// (a post every three hours, so about half fall in the chart's 30 days), every channel's counts,
// newest post and posts per day in one call. Anchor, measured in the same run on the same file:
// the same figures asked one channel at a time, and a plain count of every post.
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
constexpr int kRuns = 11;
constexpr int64_t kNow = 1'800'000'000'000;
constexpr int64_t kHour = 3'600'000;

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

}  // namespace

int main() {
    fs::path dir = fs::temp_directory_path() / ("vantrell-health-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string path = (dir / "archive.db").string();
    std::vector<std::string> ids;
    for (int c = 0; c < kChannels; ++c) ids.push_back("bench_" + std::to_string(c));
    {
        auto opened = PostArchive::open(path);
        if (!opened) {
            std::fprintf(stderr, "%s\n", opened.error().message.c_str());
            return 1;
        }
        auto& archive = *opened.value();
        for (int c = 0; c < kChannels; ++c) {
            ArchivedPage page{{ids[c], "Bench " + std::to_string(c), ""}, {}, std::nullopt, false};
            for (int n = 1; n <= kPerChannel; ++n) {
                ArchivedPost post;
                post.number = n;
                post.url = "https://t.me/" + ids[c] + "/" + std::to_string(n);
                // Channels post at their own minute of the hour, so their posts interleave in time.
                post.published = kNow - int64_t{kPerChannel - n} * 3 * kHour - c * 60'000;
                post.text = "A post of about the usual length, with a price of " + std::to_string(n) + " and a link";
                post.html = "<b>" + post.text + "</b> <a href=\"https://shop.example/item\">shop</a>";
                post.views = "1.2K";
                page.posts.push_back(std::move(post));
            }
            if (!archive.put(page, kNow)) return 1;
        }
    }
    auto opened = PostArchive::open(path);
    auto& archive = *opened.value();

    int64_t recent = 0;
    double together = medianMs([&] {
        auto found = archive.health(ids, kNow, 2 * kHour);
        recent = 0;
        for (const auto& channel : found.value())
            for (int64_t day : channel.perDay) recent += day;
    });
    double oneByOne = medianMs([&] {
        for (const auto& id : ids) (void)archive.health({id}, kNow, 2 * kHour);
    });
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    double countAll = medianMs([&] { sqlite3_exec(db, "SELECT count(*) FROM posts", nullptr, nullptr, nullptr); });
    sqlite3_close(db);

    std::printf("channel health, %d channels of %d posts (%lld of them in the last 30 days)\n", kChannels, kPerChannel,
                static_cast<long long>(recent));
    std::printf("  every channel in one call                   median %8.2f ms\n", together);
    std::printf("  anchor: the same, one channel at a time     median %8.2f ms  (%.1fx)\n", oneByOne,
                oneByOne / together);
    std::printf("  anchor: count(*) of every post              median %8.2f ms\n", countAll);
    opened.value().reset();
    fs::remove_all(dir);
    return 0;
}
