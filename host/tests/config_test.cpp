#include "../core/config.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../core/signature.h"

namespace vantrell {
namespace {

using nlohmann::json;

TEST(Config, BuildValuesAreComplete) {
    const AppConfig& config = buildConfig();
    EXPECT_EQ(config.productName, "Vantrell");
    EXPECT_EQ(config.version, "1.2.1");
    EXPECT_EQ(config.identifier, "app.vantrell");
    EXPECT_EQ(config.previewOrigin, "https://t.me");
    EXPECT_EQ(config.passphrases[1].size(), 10u);
    EXPECT_EQ(config.passphrases[2], config.passphrases[3]);
    EXPECT_EQ(config.passphrases[3].size(), 26u);
    EXPECT_EQ(config.ivPrefix.size(), 4u);
    EXPECT_EQ(config.ivSuffix.size(), 4u);
}

TEST(Config, OverridesReplaceOnlyTheKeysGiven) {
    auto result = applyOverrides(
        buildConfig(), json{{"previewOrigin", "http://127.0.0.1:9000/"}, {"dataServer", "http://127.0.0.1:9000"}});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().previewOrigin, "http://127.0.0.1:9000");
    EXPECT_EQ(result.value().dataServer, "http://127.0.0.1:9000");
    EXPECT_EQ(result.value().guideUrl, buildConfig().guideUrl);
    EXPECT_EQ(result.value().pageJson()["previewOrigin"], "http://127.0.0.1:9000");
}

TEST(Config, RejectsMistypedOverrides) {
    const json cases[] = {
        json{{"previewOrigin", 5}},
        json{{"passphrases", {"a", "b"}}},
        json{{"passphrases", {"a", "b", "c", 4}}},
        json::array(),
    };
    for (const auto& overrides : cases) EXPECT_FALSE(applyOverrides(buildConfig(), overrides).ok()) << overrides;
}

TEST(Config, RefusesBadValuesWithOneLineNamingTheKey) {
    std::string privateKey = generateSigningKey().value().privateKey;
    const struct {
        json overrides;
        const char* key;  // named in the message
    } cases[] = {
        {json{{"previewOrgin", "http://127.0.0.1:1"}}, "\"previewOrgin\""},
        {json{{"dataserver", "http://127.0.0.1:1"}}, "\"dataserver\""},
        {json{{"version", "9.9.9"}}, "\"version\""},
        {json{{"debug", true}}, "\"debug\""},
        {json{{"ivPrefix", "abc"}}, "\"ivPrefix\""},
        {json{{"ivPrefix", "abcde"}}, "\"ivPrefix\""},
        {json{{"ivPrefix", "abc\xc3\xa9"}}, "\"ivPrefix\""},  // four characters, one not ASCII
        {json{{"ivSuffix", ""}}, "\"ivSuffix\""},
        {json{{"ivSuffix", "ab\ncd"}}, "\"ivSuffix\""},
        {json{{"previewOrigin", "t.me"}}, "\"previewOrigin\""},
        {json{{"previewOrigin", "ftp://t.me"}}, "\"previewOrigin\""},
        {json{{"previewOrigin", "https://t.me/s/channel"}}, "\"previewOrigin\""},
        {json{{"previewOrigin", "https://t.me?x=1"}}, "\"previewOrigin\""},
        {json{{"previewOrigin", "https://t.me#top"}}, "\"previewOrigin\""},
        {json{{"previewOrigin", "https://"}}, "\"previewOrigin\""},
        {json{{"previewOrigin", "https://user@t.me"}}, "\"previewOrigin\""},
        {json{{"previewOrigin", "https://t.me:0"}}, "\"previewOrigin\""},
        {json{{"previewOrigin", "https://t.me:70000"}}, "\"previewOrigin\""},
        {json{{"previewOrigin", "https://t .me"}}, "\"previewOrigin\""},
        {json{{"previewOrigin", "javascript:alert(1)"}}, "\"previewOrigin\""},
        {json{{"previewOrigin", "http://[::1"}}, "\"previewOrigin\""},
        {json{{"updatePublicKeys", "-----BEGIN PUBLIC KEY-----"}}, "\"updatePublicKeys\""},
        {json{{"updatePublicKeys", {5}}}, "\"updatePublicKeys\""},
        {json{{"updatePublicKeys", {"not a key"}}}, "\"updatePublicKeys\" entry 1"},
        {json{{"updatePublicKeys", {privateKey}}}, "\"updatePublicKeys\" entry 1"},
        // addresses: https, http only to this machine, never another scheme or nothing
        {json{{"previewOrigin", "http://t.me"}}, "\"previewOrigin\""},
        {json{{"previewOrigin", "http://192.168.1.1"}}, "\"previewOrigin\""},
        {json{{"guideUrl", "javascript:alert(1)"}}, "\"guideUrl\""},
        {json{{"guideUrl", "JavaScript:parent.__vantrellHost"}}, "\"guideUrl\""},
        {json{{"guideUrl", "file:///etc/passwd"}}, "\"guideUrl\""},
        {json{{"guideUrl", "data:text/html,<script>x</script>"}}, "\"guideUrl\""},
        {json{{"guideUrl", "http://vantrell.app/guide"}}, "\"guideUrl\""},
        {json{{"guideUrl", " https://vantrell.app/guide"}}, "\"guideUrl\""},
        {json{{"dataServer", "javascript:alert(1)"}}, "\"dataServer\""},
        {json{{"dataServer", "file:///tmp/data"}}, "\"dataServer\""},
        {json{{"dataServer", ""}}, "\"dataServer\""},
        {json{{"dataServer", "app://localhost.evil"}}, "\"dataServer\""},
        {json{{"dataServer", "app://other"}}, "\"dataServer\""},
        {json{{"dataServer", "http://data.example.org"}}, "\"dataServer\""},
        {json{{"dataServer", "https://data.example.org/v?x=1"}}, "\"dataServer\""},
        {json{{"facebookOrigin", "javascript:alert(1)"}}, "\"facebookOrigin\""},
        {json{{"facebookOrigin", "http://www.facebook.com"}}, "\"facebookOrigin\""},
        {json{{"twitterOrigin", "javascript://x.com/%0aalert(1)"}}, "\"twitterOrigin\""},
        {json{{"twitterOrigin", "https://twitter.com/intent"}}, "\"twitterOrigin\""},
        {json{{"twitterOrigin", ""}}, "\"twitterOrigin\""},
        // the static host is a bare host name
        {json{{"staticHost", ""}}, "\"staticHost\""},
        {json{{"staticHost", "https://telegram.org"}}, "\"staticHost\""},
        {json{{"staticHost", "telegram.org/img"}}, "\"staticHost\""},
        {json{{"staticHost", "telegram.org\"><script>"}}, "\"staticHost\""},
        // every passphrase holds something
        {json{{"passphrases", {"a", "", "c", "d"}}}, "\"passphrases\" entry 2"},
        {json{{"passphrases", {"", "", "", ""}}}, "\"passphrases\" entry 1"},
    };
    for (const auto& c : cases) {
        auto result = applyOverrides(buildConfig(), c.overrides);
        ASSERT_FALSE(result.ok()) << c.overrides;
        const std::string& message = result.error().message;
        EXPECT_EQ(message.rfind("config: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.key), std::string::npos) << c.overrides << ": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(Config, AcceptsEveryFormOfAGoodValue) {
    std::string publicKey = generateSigningKey().value().publicKey;
    const json cases[] = {
        json{{"previewOrigin", "http://127.0.0.1:8080"}},
        json{{"previewOrigin", "https://t.me/"}},
        json{{"previewOrigin", "HTTPS://T.ME"}},
        json{{"previewOrigin", "http://[::1]:9000"}},
        json{{"previewOrigin", "http://localhost"}},
        json{{"previewOrigin", "http://127.0.0.2:80"}},
        json{{"dataServer", "app://localhost"}},
        json{{"dataServer", "https://data.example.org/base/"}},
        json{{"dataServer", "http://127.0.0.1:9000"}},
        json{{"guideUrl", "https://vantrell.app/guide?lang=he#top"}},
        json{{"guideUrl", "http://[::1]:8080/guide"}},
        json{{"guideUrl", ""}},
        json{{"facebookOrigin", "https://m.facebook.com"}, {"twitterOrigin", "http://localhost:9"}},
        json{{"staticHost", "telegram.org"}},
        json{{"staticHost", "127.0.0.1"}},
        json{{"passphrases", {"a", "b", "c", "d"}}},
        json{{"ivPrefix", "a#1!"}, {"ivSuffix", "    "}},
        json{{"updatePublicKeys", json::array()}},
        json{{"updatePublicKeys", {publicKey, publicKey}}},
        json::object(),
    };
    for (const auto& overrides : cases) {
        auto result = applyOverrides(buildConfig(), overrides);
        EXPECT_TRUE(result.ok()) << overrides << ": " << (result.ok() ? "" : result.error().message);
    }
    auto keys = applyOverrides(buildConfig(), json{{"updatePublicKeys", {publicKey}}});
    ASSERT_TRUE(keys.ok());
    EXPECT_EQ(keys.value().updatePublicKeys, std::vector<std::string>{publicKey});
}

TEST(Config, ReadsTheOverrideFileNamedByTheEnvironment) {
    std::string path = ::testing::TempDir() + "/vantrell-config.json";
    std::ofstream(path) << R"({"guideUrl": "http://127.0.0.1:1/guide", "passphrases": ["a","b","c","d"]})";
    setenv("VANTRELL_CONFIG", path.c_str(), 1);
    auto config = loadEffectiveConfig();
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config.value().guideUrl, "http://127.0.0.1:1/guide");
    EXPECT_EQ(config.value().passphrases[3], "d");

    std::ofstream(path) << R"({"previewOrgin": "http://127.0.0.1:1"})";
    config = loadEffectiveConfig();
    ASSERT_FALSE(config.ok());
    EXPECT_EQ(config.error().message, "config: " + path + ": unknown key \"previewOrgin\"");

    std::ofstream(path) << "not json";
    EXPECT_FALSE(loadEffectiveConfig().ok());
    setenv("VANTRELL_CONFIG", "/no/such/file.json", 1);
    EXPECT_FALSE(loadEffectiveConfig().ok());
    unsetenv("VANTRELL_CONFIG");
}

// The application itself refuses a bad configuration before it opens a window.
TEST(Config, TheApplicationExitsWithOneLineNamingTheKey) {
    std::string dir = ::testing::TempDir();
    const struct {
        const char* content;
        const char* key;
    } cases[] = {
        {R"({"previewOrgin": "http://127.0.0.1:1"})", "unknown key \"previewOrgin\""},
        {R"({"ivSuffix": "12345"})", "\"ivSuffix\" must be four ASCII characters"},
        {R"({"previewOrigin": "127.0.0.1:8080"})", "\"previewOrigin\" must be an http or https origin"},
    };
    int index = 0;
    for (const auto& c : cases) {
        std::string config = dir + "/bad-config-" + std::to_string(index) + ".json";
        std::string err = dir + "/bad-config-" + std::to_string(index++) + ".err";
        std::ofstream(config) << c.content;
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY VANTRELL_CONFIG='" + config + "' '" + VANTRELL_APP +
                              "' --data-dir '" + dir + "/profile' 2>'" + err + "' >/dev/null";
        int status = std::system(command.c_str());
        std::stringstream text;
        text << std::ifstream(err).rdbuf();
        std::string message = text.str();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.content << ": status " << status;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(message.rfind("vantrell: config: " + config + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.key), std::string::npos) << message;
    }
}

// Only a regular file of at most 1 MiB is read as the override file; the application refuses
// anything else at once, with one line naming the file.
TEST(Config, TheApplicationReadsOnlyASmallRegularFile) {
    std::string dir = ::testing::TempDir() + "/config-kinds";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string fifo = dir + "/fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string large = dir + "/large.json";
    std::ofstream(large) << "{\"guideUrl\": \"https://vantrell.app/guide\"}" << std::string(1024 * 1024, ' ');
    std::string limit = dir + "/limit.json";
    {
        std::string body = "{\"guideUrl\": \"https://vantrell.app/guide\"}";
        std::ofstream(limit) << body << std::string(1024 * 1024 - body.size(), ' ');
    }
    const struct {
        std::string path;
        const char* problem;  // empty: read and accepted
    } cases[] = {
        {"/dev/zero", "is not a regular file"},
        {"/dev/null", "is not a regular file"},
        {fifo, "is not a regular file"},
        {dir, "is not a regular file"},
        {large, "is larger than 1 MiB"},
        {dir + "/missing.json", "cannot read"},
        {limit, ""},
    };
    for (const auto& c : cases) {
        setenv("VANTRELL_CONFIG", c.path.c_str(), 1);
        auto config = loadEffectiveConfig();
        if (!*c.problem) {
            EXPECT_TRUE(config.ok()) << c.path << ": " << (config.ok() ? "" : config.error().message);
            continue;
        }
        ASSERT_FALSE(config.ok()) << c.path;
        EXPECT_NE(config.error().message.find(c.path), std::string::npos) << config.error().message;
        EXPECT_NE(config.error().message.find(c.problem), std::string::npos) << config.error().message;
    }
    unsetenv("VANTRELL_CONFIG");

    // The application itself: refused in one line and exit 1, never a wait on the FIFO.
    for (const std::string& path : {std::string("/dev/zero"), fifo}) {
        std::string err = dir + "/run.err";
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY VANTRELL_CONFIG='" + path + "' '" + VANTRELL_APP +
                              "' --data-dir '" + dir + "/profile' 2>'" + err + "' >/dev/null";
        int status = std::system(command.c_str());
        std::stringstream text;
        text << std::ifstream(err).rdbuf();
        std::string message = text.str();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << path << ": status " << status;
        EXPECT_EQ(message, "vantrell: config: " + path + " is not a regular file\n");
    }
}

}  // namespace
}  // namespace vantrell
