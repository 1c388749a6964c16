#include "../core/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace vantrell {
namespace {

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
    auto result = applyOverrides(buildConfig(), nlohmann::json{{"previewOrigin", "http://127.0.0.1:9000/"},
                                                               {"dataServer", "http://127.0.0.1:9000"},
                                                               {"unknownKey", 1}});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().previewOrigin, "http://127.0.0.1:9000");
    EXPECT_EQ(result.value().dataServer, "http://127.0.0.1:9000");
    EXPECT_EQ(result.value().guideUrl, buildConfig().guideUrl);
    EXPECT_EQ(result.value().pageJson()["previewOrigin"], "http://127.0.0.1:9000");
}

TEST(Config, RejectsMistypedOverrides) {
    const nlohmann::json cases[] = {
        nlohmann::json{{"previewOrigin", 5}},
        nlohmann::json{{"passphrases", {"a", "b"}}},
        nlohmann::json{{"passphrases", {"a", "b", "c", 4}}},
        nlohmann::json::array(),
    };
    for (const auto& overrides : cases) EXPECT_FALSE(applyOverrides(buildConfig(), overrides).ok()) << overrides;
}

TEST(Config, ReadsTheOverrideFileNamedByTheEnvironment) {
    std::string path = ::testing::TempDir() + "/vantrell-config.json";
    std::ofstream(path) << R"({"guideUrl": "http://127.0.0.1:1/guide", "passphrases": ["a","b","c","d"]})";
    setenv("VANTRELL_CONFIG", path.c_str(), 1);
    auto config = loadEffectiveConfig();
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config.value().guideUrl, "http://127.0.0.1:1/guide");
    EXPECT_EQ(config.value().passphrases[3], "d");

    std::ofstream(path) << "not json";
    EXPECT_FALSE(loadEffectiveConfig().ok());
    setenv("VANTRELL_CONFIG", "/no/such/file.json", 1);
    EXPECT_FALSE(loadEffectiveConfig().ok());
    unsetenv("VANTRELL_CONFIG");
}

}  // namespace
}  // namespace vantrell
