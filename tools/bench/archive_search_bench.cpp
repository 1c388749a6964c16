// Search over the post archive: 200,000 archived posts (20 channels of 10,000), a two-term query
// answered by the full-text index, median time to its first 100 candidates, and the index's size
// per post. Anchor, measured in the same run on the same file: the linear scan of the same posts
// (newest first until 100 match, and through every post). Writes the first query's candidates to
// the file named by the first argument, for the page's filter to be timed on them.
//
//   archive_search_bench [candidates.json]   builds the archive in a temporary folder and measures
//   archive_search_bench --write <file>      only builds the archive at <file>, its newest post now
//   archive_search_bench --on <file>         only measures on the archive at <file>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_archive.h"

using namespace vantrell;
using namespace vantrell::bench;

namespace {

constexpr int kChannels = 20;
constexpr int kPerChannel = 10'000;
constexpr int kRuns = 21;
const char* const kFirst = "מחיר";
const char* const kSecond = "דירה";

// A made-up Hebrew word of 3 to 7 letters.
std::string word(std::mt19937& random) {
    static const char* const letters[] = {"א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט", "י", "כ",
                                          "ל", "מ", "נ", "ס", "ע", "פ", "צ", "ק", "ר", "ש", "ת"};
    std::string out;
    int length = 3 + static_cast<int>(random() % 5);
    for (int i = 0; i < length; ++i) out += letters[random() % 22];
    return out;
}

// About 30 words; the first query word (after a prefix letter) in 5% of posts, the second in 10%.
std::string text(std::mt19937& random, const std::vector<std::string>& vocabulary) {
    static const char* const prefixes[] = {"", "ו", "ה", "ב", "ל", "מ", "ש", "כ", "וה"};
    std::string out;
    for (int i = 0; i < 30; ++i) out += vocabulary[random() % vocabulary.size()] + (i % 9 == 8 ? ". " : " ");
    if (random() % 20 == 0) out += std::string(prefixes[random() % 9]) + kFirst + " 4,500 ש\"ח ";
    if (random() % 10 == 0) out += std::string("ה") + kSecond + " ";
    out += "Price " + std::to_string(random() % 10000);
    return out;
}

int64_t scalar(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// The linear scan: every post's text read newest first and both words looked for, until `want`
// posts hold both (0: through every post); the number found.
int64_t scan(sqlite3* db, int64_t want) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT plain FROM posts ORDER BY published DESC, id DESC", -1, &statement, nullptr);
    int64_t found = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string_view plain(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                               static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
        if (plain.find(kFirst) != std::string_view::npos && plain.find(kSecond) != std::string_view::npos &&
            ++found == want)
            break;
    }
    sqlite3_finalize(statement);
    return found;
}

// Writes the posts into a new archive at `path`, the newest published at `newest` (epoch ms).
bool fill(const std::string& path, int64_t newest) {
    auto archive = openArchive(path);
    if (!archive) return false;
    std::mt19937 random(7);
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 3000; ++i) vocabulary.push_back(word(random));
    int64_t published = newest - (int64_t{kPerChannel} * kChannels + kChannels) * 60'000;
    FillPlan plan;
    plan.channels = kChannels;
    plan.perChannel = kPerChannel;
    plan.perPage = 1000;
    plan.post = [&](int c, int n, ArchivedPost& post) {
        post.published = published + (int64_t{n} * kChannels + c) * 60'000;
        post.text = text(random, vocabulary);
        post.html = post.text;
    };
    plan.storedAt = [&](int, int) { return newest; };
    return bench::fill(*archive, plan);
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "--write") {
        int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        return fill(argv[2], now) ? 0 : 1;
    }
    // The archive at the given file, or one in a folder of its own removed afterwards.
    std::optional<BenchFolder> folder;
    if (mode != "--on") folder.emplace("search-bench");
    std::string path = mode == "--on" ? argv[2] : folder->archivePath();
    if (mode != "--on" && !fill(path, 1'700'000'000'000 + (int64_t{kPerChannel} * kChannels + kChannels) * 60'000))
        return 1;
    auto opened = openArchive(path);
    if (!opened) return 1;
    auto& archive = *opened;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);

    ArchiveQuery query{{{kFirst, kSecond}}, std::nullopt, 100};
    std::string candidates;
    double first100 = medianMs(kRuns, [&] {
        auto found = archive.search(query);
        if (found) candidates = found.value().posts.dump();
    });
    ArchiveQuery topic{{{kFirst, kSecond}}, std::vector<std::string>{"bench_0", "bench_1", "bench_2"}, 100};
    double topic100 = medianMs(kRuns, [&] { (void)archive.search(topic); });
    ArchiveQuery wide{{{kFirst, kSecond}}, std::nullopt, 2000};
    size_t all = 0;
    double upTo2000 = medianMs(kRuns, [&] { all = archive.search(wide).value().posts.size(); });
    int64_t scanned100 = 0, scannedAll = 0;
    double scan100 = medianMs(kRuns, [&] { scanned100 = scan(db, 100); });
    double scanAll = medianMs(kRuns, [&] { scannedAll = scan(db, 0); });

    int64_t posts = scalar(db, "SELECT count(*) FROM posts");
    int64_t indexBytes = scalar(db, "SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'posts_text%'");
    int64_t textBytes = scalar(db, "SELECT sum(length(CAST(plain AS BLOB))) FROM posts");
    int64_t fileBytes = scalar(db, "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size");
    sqlite3_close(db);
    opened.reset();

    std::printf(
        "archive search, %lld posts (%d channels), query \"%s %s\" (%zu posts hold both; the scan found %lld)\n",
        static_cast<long long>(posts), kChannels, kFirst, kSecond, all, static_cast<long long>(scannedAll));
    std::printf("  index, first 100 candidates, every channel   median %8.2f ms\n", first100);
    std::printf("  index, first 100 candidates, 3 channels      median %8.2f ms\n", topic100);
    std::printf("  index, up to 2000 candidates                 median %8.2f ms\n", upTo2000);
    std::printf("  anchor: linear scan until 100 match          median %8.2f ms  (%.1fx the index)\n", scan100,
                scan100 / first100);
    std::printf("  anchor: linear scan of every post            median %8.2f ms  (%.1fx the index)\n", scanAll,
                scanAll / first100);
    std::printf("  index size %.1f MB, %.0f bytes per post (text %.0f bytes per post; whole file %.0f per post)\n",
                indexBytes / 1e6, double(indexBytes) / posts, double(textBytes) / posts, double(fileBytes) / posts);
    (void)scanned100;
    if (mode.empty() && argc > 1) std::ofstream(argv[1]) << candidates;
    return 0;
}
