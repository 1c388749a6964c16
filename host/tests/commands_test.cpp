#include "../core/commands.h"

#include <gtest/gtest.h>

#include <optional>

#include "queue_loop.h"

namespace vantrell {
namespace {

// Runs one command to completion and returns its outcome.
Result<Json> call(const CommandRegistry& registry, std::string_view name, const Json& args) {
    testing::QueueLoop loop;
    CommandContext context{loop, "main"};
    std::optional<Result<Json>> outcome;
    registry.dispatch(name, args, context, [&](Result<Json> r) { outcome = std::move(r); });
    loop.runUntil([&] { return outcome.has_value(); }, std::chrono::seconds(15));
    if (!outcome) return Error{"test: no reply"};
    return *outcome;
}

TEST(ArgumentDecoding, RequiredStrings) {
    struct Case {
        Json args;
        bool ok;
        const char* errorPart;
    };
    const Case cases[] = {
        {Json{{"url", "https://x"}}, true, ""},
        {Json{{"url", ""}}, true, ""},
        {Json::object(), false, "missing required key url"},
        {Json{{"url", nullptr}}, false, "missing required key url"},
        {Json{{"URL", "https://x"}}, false, "missing required key url"},
        {Json{{"url", 5}}, false, "expected a string"},
        {Json{{"url", Json::array()}}, false, "expected a string"},
    };
    for (const auto& c : cases) {
        auto result = requireString(c.args, "fetch_url", "url");
        EXPECT_EQ(result.ok(), c.ok) << c.args;
        if (!c.ok) {
            EXPECT_NE(result.error().message.find(c.errorPart), std::string::npos) << result.error().message;
        }
    }
}

TEST(ArgumentDecoding, OptionalUnsigned) {
    struct Case {
        Json args;
        bool ok;
        std::optional<uint64_t> value;
    };
    const Case cases[] = {
        {Json::object(), true, std::nullopt},
        {Json{{"timeoutMs", nullptr}}, true, std::nullopt},
        {Json{{"timeoutMs", 5000}}, true, 5000},
        {Json{{"timeoutMs", 5000.0}}, true, 5000},
        {Json{{"timeout_ms", 5000}}, true, std::nullopt},  // snake case is not the argument
        {Json{{"timeoutMs", -1}}, false, std::nullopt},
        {Json{{"timeoutMs", 1.5}}, false, std::nullopt},
        {Json{{"timeoutMs", "5000"}}, false, std::nullopt},
        {Json{{"timeoutMs", true}}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto result = optionalUnsigned(c.args, "fetch_url", "timeoutMs");
        ASSERT_EQ(result.ok(), c.ok) << c.args;
        if (c.ok) {
            EXPECT_EQ(result.value(), c.value) << c.args;
        }
    }
}

TEST(CommandRegistry, RejectsUnknownCommandsAndBadArguments) {
    CommandRegistry registry;
    registerCoreCommands(registry, OriginSet{});
    EXPECT_TRUE(registry.has("fetch_url"));
    EXPECT_TRUE(registry.has("greet"));

    auto unknown = call(registry, "format_disk", Json::object());
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().message, "command format_disk not found");

    EXPECT_FALSE(call(registry, "greet", Json::array()).ok());
    EXPECT_FALSE(call(registry, "greet", Json{{"name", 3}}).ok());
    EXPECT_FALSE(call(registry, "fetch_url", Json{{"link", "http://127.0.0.1:1/"}}).ok());
    EXPECT_FALSE(call(registry, "fetch_url", Json{{"url", "http://127.0.0.1:1/"}, {"timeoutMs", "soon"}}).ok());
}

TEST(CommandRegistry, GreetNamesTheCaller) {
    CommandRegistry registry;
    registerCoreCommands(registry, OriginSet{});
    auto result = call(registry, "greet", Json{{"name", "Dana"}, {"extra", true}});
    ASSERT_TRUE(result.ok());
    std::string text = result.value().get<std::string>();
    EXPECT_NE(text.find("Dana"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace vantrell
