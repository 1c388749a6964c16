// What the archive benchmarks share: a folder of their own for the archive file, the median of
// repeated runs, and filling an archive with made-up channels page by page.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "post_archive.h"

namespace vantrell::bench {

// A folder in the temporary directory named for the benchmark and the process, emptied when made
// and removed when done.
class BenchFolder {
public:
    explicit BenchFolder(const std::string& name)
        : m_dir(std::filesystem::temp_directory_path() / ("vantrell-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~BenchFolder() { std::filesystem::remove_all(m_dir); }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    std::string archivePath() const { return (m_dir / "archive.db").string(); }

private:
    std::filesystem::path m_dir;
};

// The median time of `runs` runs of `work`, in milliseconds.
template <class Work>
double medianMs(int runs, Work work) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Opens the archive at `path`, saying why on the error stream when it cannot.
inline std::unique_ptr<PostArchive> openArchive(const std::string& path) {
    auto opened = PostArchive::open(path);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().message.c_str());
        return nullptr;
    }
    return std::move(opened.value());
}

// The channels "bench_0" … "bench_<count - 1>".
inline std::vector<std::string> channelIds(int count) {
    std::vector<std::string> ids;
    for (int c = 0; c < count; ++c) ids.push_back("bench_" + std::to_string(c));
    return ids;
}

struct FillPlan {
    int channels = 0;
    int perChannel = 0;  // posts numbered 1 … perChannel
    int perPage = 0;     // posts stored in one call
    // The channel's title.
    std::function<std::string(int channel)> title = [](int) { return std::string("Bench"); };
    // Fills in post `number` of channel `channel` (its number and address are set already).
    std::function<void(int channel, int number, ArchivedPost&)> post;
    // When the page whose first post is `from` is stored.
    std::function<int64_t(int channel, int from)> storedAt;
};

// Stores every channel's posts, channel after channel, each channel's pages oldest first.
inline bool fill(PostArchive& archive, const FillPlan& plan) {
    const auto ids = channelIds(plan.channels);
    for (int c = 0; c < plan.channels; ++c) {
        for (int from = 1; from <= plan.perChannel; from += plan.perPage) {
            ArchivedPage page{{ids[c], plan.title(c), ""}, {}, std::nullopt, false};
            for (int n = from; n < from + plan.perPage && n <= plan.perChannel; ++n) {
                ArchivedPost post;
                post.number = n;
                post.url = "https://t.me/" + ids[c] + "/" + std::to_string(n);
                plan.post(c, n, post);
                page.posts.push_back(std::move(post));
            }
            if (!archive.put(page, plan.storedAt(c, from))) return false;
        }
    }
    return true;
}

}  // namespace vantrell::bench
