// Searching the post archive: the full-text index finds words inside longer words (a Hebrew word
// after its prefix letters), keeps in step with writes, survives migration from the previous
// layout, and the command checks its arguments.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../core/archive_service.h"
#include "../core/post_archive.h"
#include "archive_fixture.h"

namespace vantrell {
namespace {

namespace fs = std::filesystem;
constexpr int64_t kNow = 1'800'000'000'000;

ArchivedPost post(int64_t number, std::string text) {
    ArchivedPost p;
    p.number = number;
    p.url = "https://t.me/x/" + std::to_string(number);
    p.published = kNow + number;  // a higher number is newer
    p.text = std::move(text);
    p.html = p.text;
    return p;
}

ArchivedPage page(const std::string& channel, std::vector<ArchivedPost> posts) {
    return ArchivedPage{{channel, channel, ""}, std::move(posts), std::nullopt, false};
}

std::vector<int64_t> numbers(const Json& posts) {
    std::vector<int64_t> found;
    for (const auto& p : posts) found.push_back(p["number"].get<int64_t>());
    return found;
}

class ArchiveSearch : public ArchiveFileTest {
protected:
    static std::vector<int64_t> find(PostArchive& archive, ArchiveQuery query) {
        auto found = archive.search(query);
        EXPECT_TRUE(found.ok()) << found.error().message;
        return found ? numbers(found.value().posts) : std::vector<int64_t>{};
    }
};

TEST_F(ArchiveSearch, FindsAWordInsideLongerWordsInEveryScriptWithAlternativesAndScope) {
    auto archive = openArchive();
    ASSERT_TRUE(archive);
    ASSERT_TRUE(
        archive
            ->put(page("rent", {post(1, "והמחיר 4000"), post(2, "במחיר טוב"), post(3, "למחיר"), post(4, "מהמחיר"),
                                post(5, "שמחיר"), post(6, "כמחיר"), post(7, "המחיר"), post(8, "דירה להשכרה"),
                                post(9, "Квартира в центре"), post(10, "A great PRICE"), post(11, "آپارتمان\u200cها")}),
                  kNow)
            .ok());
    ASSERT_TRUE(archive->put(page("other", {post(12, "מחיר אחר, דירה")}), kNow).ok());

    struct Case {
        const char* name;
        ArchiveQuery query;
        std::vector<int64_t> expected;
    };
    const std::vector<std::string> rentOnly{"rent"};
    const std::vector<Case> cases = {
        {"after each prefix letter, every channel", {{{"מחיר"}}}, {12, 7, 6, 5, 4, 3, 2, 1}},
        {"the topic's channel only", {{{"מחיר"}}, rentOnly}, {7, 6, 5, 4, 3, 2, 1}},
        {"all words of an alternative", {{{"מחיר", "דירה"}}}, {12}},
        {"either alternative", {{{"השכרה"}, {"ЦЕНТР"}}}, {9, 8}},
        {"cased letters folded", {{{"price"}}}, {10}},
        {"Cyrillic folded", {{{"квартира"}}}, {9}},
        {"Persian with its joiner", {{{"آپارتمان\u200cها"}}}, {11}},
        {"nothing matches", {{{"absent"}}}, {}},
        {"no alternatives: every post, newest first", {{}, rentOnly, 3}, {11, 10, 9}},
        {"no channels", {{{"מחיר"}}, std::vector<std::string>{}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find(*archive, c.query), c.expected);
    }
    auto cut = archive->search({{{"מחיר"}}, std::nullopt, 3});
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(numbers(cut.value().posts), (std::vector<int64_t>{12, 7, 6}));
    EXPECT_TRUE(cut.value().more);
    EXPECT_FALSE(archive->search({{{"מחיר"}}, std::nullopt, 8}).value().more);
}

TEST_F(ArchiveSearch, TheIndexFollowsEditsPruningAndClearing) {
    auto archive = openArchive();
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->put(page("news", {post(1, "old words"), post(2, "other text")}), kNow).ok());
    ASSERT_TRUE(archive->put(page("news", {post(1, "edited wording")}), kNow).ok());
    EXPECT_EQ(find(*archive, {{{"old"}}}), std::vector<int64_t>{});
    EXPECT_EQ(find(*archive, {{{"edited"}}}), std::vector<int64_t>{1});
    // Read again unchanged: still found once.
    ASSERT_TRUE(archive->put(page("news", {post(1, "edited wording")}), kNow).ok());
    EXPECT_EQ(find(*archive, {{{"wording"}}}), std::vector<int64_t>{1});
    ASSERT_TRUE(archive->prune(RetentionRules{0, 0, int64_t{1} << 40, 1, {}}, kNow + 5 * 86'400'000).ok());
    EXPECT_EQ(find(*archive, {{{"text"}}}), std::vector<int64_t>{});
    ASSERT_TRUE(archive->put(page("news", {post(3, "third text")}), kNow).ok());
    ASSERT_TRUE(archive->clear().ok());
    EXPECT_EQ(find(*archive, {{{"text"}}}), std::vector<int64_t>{});
    ASSERT_TRUE(archive->put(page("news", {post(4, "fourth text")}), kNow).ok());
    EXPECT_EQ(find(*archive, {{{"text"}}}), std::vector<int64_t>{4});
}

TEST_F(ArchiveSearch, ASecondVersionArchiveGetsItsPostsIndexed) {
    {
        // The second layout, as the release before the index wrote it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
        const char* v2 =
            "PRAGMA journal_mode=WAL;"
            "CREATE TABLE channels (id TEXT PRIMARY KEY NOT NULL, title TEXT NOT NULL DEFAULT '', picture TEXT NOT "
            "NULL DEFAULT '', first_seen INTEGER NOT NULL, updated_at INTEGER NOT NULL DEFAULT 0, failed_at INTEGER "
            "NOT NULL DEFAULT 0, failure TEXT NOT NULL DEFAULT '', in_topic_at INTEGER NOT NULL DEFAULT 0);"
            "CREATE TABLE posts (id INTEGER PRIMARY KEY, channel TEXT NOT NULL, number INTEGER NOT NULL, prev "
            "INTEGER, published INTEGER NOT NULL, first_seen INTEGER NOT NULL, updated_at INTEGER NOT NULL, url TEXT "
            "NOT NULL, plain TEXT NOT NULL, html TEXT NOT NULL, link TEXT NOT NULL, views TEXT NOT NULL, image TEXT "
            "NOT NULL, video_thumb TEXT NOT NULL, video_duration TEXT NOT NULL, flags INTEGER NOT NULL, prices TEXT "
            "NOT NULL, UNIQUE (channel, number));"
            "CREATE INDEX posts_by_time ON posts (published);"
            "INSERT INTO channels VALUES ('old', 'Old times', '', 1000, 2000, 0, '', 2000);"
            "INSERT INTO posts VALUES (1, 'old', 5, 4, 1500, 1500, 1500, 'https://t.me/old/5', 'דירה והמחיר', "
            "'<b>five</b>', '', '9', '', '', '', 0, 'null');"
            "INSERT INTO posts VALUES (2, 'old', 4, NULL, 1400, 1500, 1500, 'https://t.me/old/4', 'four', 'four', '', "
            "'8', '', '', '', 0, 'null');"
            "PRAGMA user_version=2;";
        ASSERT_EQ(sqlite3_exec(db, v2, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    auto archive = openArchive();
    ASSERT_TRUE(archive);
    EXPECT_EQ(find(*archive, {{{"מחיר"}}}), std::vector<int64_t>{5});
    EXPECT_EQ(find(*archive, {{{"four"}}}), std::vector<int64_t>{4});
    // Written after the migration: indexed by the triggers.
    ASSERT_TRUE(archive->put(page("old", {post(6, "four more")}), kNow).ok());
    EXPECT_EQ(find(*archive, {{{"four"}}}), (std::vector<int64_t>{6, 4}));
    archive.reset();
    archive = openArchive();  // opened again: nothing rebuilt twice, still found once
    ASSERT_TRUE(archive);
    EXPECT_EQ(find(*archive, {{{"four"}}}), (std::vector<int64_t>{6, 4}));
}

TEST(ArchiveSearchArguments, BadArgumentsAreRefusedAndGoodOnesRead) {
    const std::vector<std::pair<const char*, Json>> bad = {
        {"alternatives not a list", {{"anyOf", "price"}}},
        {"an alternative not a list", {{"anyOf", {"price"}}}},
        {"an empty alternative", {{"anyOf", Json::array({Json::array()})}}},
        {"a word of two letters", {{"anyOf", {{"price", "דו"}}}}},
        {"a word not a text", {{"anyOf", {{5}}}}},
        {"an over-long word", {{"anyOf", {{std::string(257, 'a')}}}}},
        {"channels not a list", {{"channels", "news"}}},
        {"a bad channel id", {{"channels", {"../x"}}}},
        {"a zero limit", {{"limit", 0}}},
        {"a limit too large", {{"limit", 5001}}},
    };
    for (const auto& [name, args] : bad) {
        SCOPED_TRACE(name);
        auto query = decodeQuery(args);
        ASSERT_FALSE(query.ok());
        EXPECT_NE(query.error().message.find("archive:search"), std::string::npos);
    }
    auto query = decodeQuery({{"anyOf", {{"מחיר", "abc"}, {"\"q\""}}}, {"channels", {"news"}}, {"limit", 20}});
    ASSERT_TRUE(query.ok()) << query.error().message;
    EXPECT_EQ(query.value().anyOf, (std::vector<std::vector<std::string>>{{"מחיר", "abc"}, {"\"q\""}}));
    EXPECT_EQ(query.value().channels, std::vector<std::string>{"news"});
    EXPECT_EQ(query.value().limit, 20);
    auto every = decodeQuery(Json::object());
    ASSERT_TRUE(every.ok());
    EXPECT_TRUE(every.value().anyOf.empty());
    EXPECT_FALSE(every.value().channels.has_value());
}

TEST_F(ArchiveSearch, AQuotedWordIsSearchedAsText) {
    auto archive = openArchive();
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->put(page("news", {post(1, "he said \"yes\" AND left"), post(2, "OR NOT")}), kNow).ok());
    EXPECT_EQ(find(*archive, {{{"\"yes\""}}}), std::vector<int64_t>{1});
    EXPECT_EQ(find(*archive, {{{"AND"}}}), std::vector<int64_t>{1});
    EXPECT_EQ(find(*archive, {{{"NOT"}}}), std::vector<int64_t>{2});
}

}  // namespace
}  // namespace vantrell
