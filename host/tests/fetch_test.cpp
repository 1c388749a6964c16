// fetch_url against the project's real local HTTP server.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <vector>

#include "../core/commands.h"
#include "../core/http_fetch.h"
#include "queue_loop.h"
#include "test_server.h"

namespace vantrell {
namespace {

using Clock = std::chrono::steady_clock;

class FetchUrl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initHttp();
        s_server = new testing::LocalServer();
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    static std::string url(const std::string& path) { return s_server->url() + path; }

    // Calls the fetch_url command as a page would and waits for its reply.
    Result<Json> command(const Json& args, std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::optional<Result<Json>> outcome;
        CommandContext context{m_loop, "main"};
        m_registry.dispatch("fetch_url", args, context, [&](Result<Json> r) { outcome = std::move(r); });
        m_loop.runUntil([&] { return outcome.has_value(); }, limit);
        if (!outcome) return Error{"test: no reply"};
        return *outcome;
    }

    // The local server is the one origin read, and port 1 where nothing listens.
    void SetUp() override { registerCoreCommands(m_registry, OriginSet({s_server->url(), "http://127.0.0.1:1"})); }

    static testing::LocalServer* s_server;
    testing::QueueLoop m_loop;
    CommandRegistry m_registry;
};
testing::LocalServer* FetchUrl::s_server = nullptr;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(FetchUrl, ReturnsBodiesWhateverTheStatus) {
    struct Case {
        const char* path;
        const char* body;
    };
    const Case cases[] = {
        {"/status/404?body=%3Ch1%3ENot%20here%3C%2Fh1%3E", "<h1>Not here</h1>"},
        {"/status/500?body=oops", "oops"},
        {"/status/200?body=fine", "fine"},
        {"/empty", ""},
        {"/bytes?hex=efbbbf414243&type=text/plain%3B%20charset%3Dutf-8", "ABC"},
        {"/bytes?hex=f9ece5ed&type=text/html%3B%20charset%3Dwindows-1255", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
        {"/bytes?hex=fffe68006900d005&type=text/html", "hi\xD7\x90"},
        {"/bytes?hex=feff00680069&type=text/plain", "hi"},
        {"/bytes?hex=d790&type=text/html%3B%20charset%3Dbogus-label", "\xD7\x90"},
        {"/bytes?hex=41ff42&type=text/plain",
         "A\xEF\xBF\xBD"
         "B"},
        {"/redirect/10", "arrived"},
        // Content encodings are decoded before the charset.
        {"/encoded/gzip?text=%D7%A9%D7%9C%D7%95%D7%9D%20gzip", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D gzip"},
        {"/encoded/br?text=%3Cp%3Ebrotli%3C%2Fp%3E", "<p>brotli</p>"},
        {"/encoded/deflate?text=deflate", "deflate"},
    };
    for (const auto& c : cases) {
        auto result = command(Json{{"url", url(c.path)}});
        ASSERT_TRUE(result.ok()) << c.path << ": " << result.error().message;
        EXPECT_EQ(result.value().get<std::string>(), std::string(c.body)) << c.path;
    }
}

TEST_F(FetchUrl, SendsOnlyTheBrowserUserAgentOfItsOwn) {
    auto result = command(Json{{"url", url("/echo")}});
    ASSERT_TRUE(result.ok());
    Json echo = Json::parse(result.value().get<std::string>());
    EXPECT_EQ(echo["method"], "GET");
    EXPECT_EQ(echo["headers"]["user-agent"], kFetchUserAgent);
    EXPECT_EQ(std::string(kFetchUserAgent).size(), 111u);
    EXPECT_FALSE(echo["headers"].contains("cookie"));
}

TEST_F(FetchUrl, FailuresAreOneLineWithTheUrl) {
    struct Case {
        std::string url;
        std::string error;
    };
    const Case cases[] = {
        {url("/redirect/11"), "error following redirect for url (" + url("/redirect/11") + ")"},
        {url("/loop"), "error sending request for url (" + url("/loop") + ")"},
        {"http://127.0.0.1:1/", "error sending request for url (http://127.0.0.1:1/)"},
        {url("/broken"), "error decoding response body for url (" + url("/broken") + ")"},
        {"file:///etc/hostname", "builder error for url (file:///etc/hostname)"},
    };
    for (const auto& c : cases) {
        auto result = command(Json{{"url", c.url}});
        ASSERT_FALSE(result.ok()) << c.url;
        EXPECT_EQ(result.error().message, c.error);
    }
    auto noScheme = command(Json{{"url", "t.me/s/durov"}});
    ASSERT_FALSE(noScheme.ok());
    EXPECT_EQ(noScheme.error().message.rfind("builder error", 0), 0u) << noScheme.error().message;
}

// The limit applies to the decoded body: a small compressed body that expands past it fails too.
TEST_F(FetchUrl, ReadsAtMostSixteenMebibytes) {
    constexpr size_t kLimit = 16 * 1024 * 1024;
    ASSERT_EQ(kMaxFetchBodyBytes, kLimit);
    struct Case {
        std::string path;
        bool ok;
    };
    const Case cases[] = {
        {"/sized/" + std::to_string(kLimit), true},
        {"/sized/" + std::to_string(kLimit) + "?length=no", true},
        {"/sized/" + std::to_string(kLimit + 1), false},
        {"/sized/" + std::to_string(kLimit + 1) + "?length=no", false},
        {"/sized/" + std::to_string(100 * 1024 * 1024) + "?length=no", false},
        {"/encoded/gzip?text=aaaaaaaa&repeat=" + std::to_string(kLimit / 8 + 1), false},
    };
    for (const auto& c : cases) {
        auto result = command(Json{{"url", url(c.path)}});
        if (c.ok) {
            ASSERT_TRUE(result.ok()) << c.path << ": " << result.error().message;
            EXPECT_EQ(result.value().get<std::string>().size(), kLimit) << c.path;
        } else {
            ASSERT_FALSE(result.ok()) << c.path;
            EXPECT_EQ(result.error().message,
                      "error reading a response body larger than 16 MiB for url (" + url(c.path) + ")");
        }
    }
}

// A caller's lower limit (a channel page's) stops the body there; a limit above the host's own is the host's.
TEST_F(FetchUrl, ReadsAtMostTheCallersLimit) {
    constexpr uint64_t kPage = 1536 * 1024;
    struct Case {
        std::string path;
        uint64_t maxBytes;
        bool ok;
        std::string limitText;
    };
    const Case cases[] = {
        {"/sized/" + std::to_string(kPage), kPage, true, ""},
        {"/sized/" + std::to_string(kPage + 1), kPage, false, "1536 KiB"},
        {"/sized/" + std::to_string(kPage + 1) + "?length=no", kPage, false, "1536 KiB"},
        {"/sized/" + std::to_string(2 * 1024 * 1024 + 1), 2 * 1024 * 1024, false, "2 MiB"},
        {"/sized/" + std::to_string(kPage + 1), uint64_t{1} << 40, true, ""},
    };
    for (const auto& c : cases) {
        auto result = command(Json{{"url", url(c.path)}, {"maxBytes", c.maxBytes}});
        if (c.ok) {
            ASSERT_TRUE(result.ok()) << c.path << ": " << result.error().message;
        } else {
            ASSERT_FALSE(result.ok()) << c.path;
            EXPECT_EQ(result.error().message,
                      "error reading a response body larger than " + c.limitText + " for url (" + url(c.path) + ")");
        }
    }
    auto bad = command(Json{{"url", url("/sized/10")}, {"maxBytes", "many"}});
    EXPECT_FALSE(bad.ok());
}

TEST_F(FetchUrl, AsksForTheEncodingsItDecodes) {
    auto result = command(Json{{"url", url("/echo")}});
    ASSERT_TRUE(result.ok());
    std::string accepted = Json::parse(result.value().get<std::string>())["headers"].value("accept-encoding", "");
    for (const char* encoding : {"gzip", "br", "deflate"})
        EXPECT_NE(accepted.find(encoding), std::string::npos) << accepted;
}

TEST_F(FetchUrl, TimesOutAfterTimeoutMs) {
    auto start = Clock::now();
    auto result = command(Json{{"url", url("/empty?delay=8000")}, {"timeoutMs", 1500}});
    double took = secondsSince(start);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "error sending request for url (" + url("/empty?delay=8000") + ")");
    EXPECT_GT(took, 1.4);
    EXPECT_LT(took, 4.0);
}

TEST_F(FetchUrl, TimeLimitCoversTheBody) {
    auto result = command(Json{{"url", url("/slow-body/5000")}, {"timeoutMs", 1000}});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "error decoding response body for url (" + url("/slow-body/5000") + ")");
}

// The default and the ignored snake-case key both take the full ten seconds; run them together.
TEST_F(FetchUrl, DefaultLimitIsTenSecondsAndSnakeCaseIsIgnored) {
    std::vector<std::optional<Result<Json>>> outcomes(3);
    std::vector<double> took(3);
    const Json calls[] = {
        Json{{"url", url("/empty?delay=14000")}},
        Json{{"url", url("/empty?delay=14000")}, {"timeout_ms", 2000}},
        Json{{"url", url("/empty?delay=14000")}, {"timeoutMs", 5000}},
    };
    auto start = Clock::now();
    CommandContext context{m_loop, "main"};
    for (size_t i = 0; i < 3; ++i)
        m_registry.dispatch("fetch_url", calls[i], context, [&, i](Result<Json> r) {
            outcomes[i] = std::move(r);
            took[i] = secondsSince(start);
        });
    m_loop.runUntil([&] { return outcomes[0] && outcomes[1] && outcomes[2]; }, std::chrono::seconds(20));
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(outcomes[i].has_value()) << i;
        EXPECT_FALSE(outcomes[i]->ok()) << i;
    }
    EXPECT_NEAR(took[0], 10.0, 1.0);
    EXPECT_NEAR(took[1], 10.0, 1.0);
    EXPECT_NEAR(took[2], 5.0, 1.0);
}

TEST_F(FetchUrl, ManySlowCallsProceedAtOnce) {
    constexpr int kCalls = 8;
    int done = 0;
    CommandContext context{m_loop, "main"};
    auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i)
        m_registry.dispatch("fetch_url", Json{{"url", url("/status/200?body=ok&delay=1000")}}, context,
                            [&](Result<Json> r) {
                                EXPECT_TRUE(r.ok());
                                ++done;
                            });
    m_loop.runUntil([&] { return done == kCalls; }, std::chrono::seconds(15));
    EXPECT_EQ(done, kCalls);
    // One second each; in sequence they would take eight.
    EXPECT_LT(secondsSince(start), 3.0);
}

// A listening socket that only notes whether anyone connected: another origin on this machine.
class Canary {
public:
    Canary() {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_fd, 8);
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    ~Canary() { close(m_fd); }
    const std::string& url() const { return m_url; }
    bool reached() const {
        int client = accept(m_fd, nullptr, nullptr);
        if (client < 0) return false;
        close(client);
        return true;
    }

private:
    int m_fd = -1;
    std::string m_url;
};

TEST_F(FetchUrl, ReadsOnlyFromTheApplicationsOrigins) {
    Canary canary;
    std::string port = s_server->url().substr(s_server->url().rfind(':'));
    struct Case {
        std::string url;
        std::string error;  // empty: the body "arrived"
    };
    const Case cases[] = {
        {url("/redirect/2"), ""},
        {"HTTP://127.0.0.1" + port + "/redirect/0", ""},
        {canary.url() + "/s/channel", "origin not allowed for url (" + canary.url() + "/s/channel)"},
        {"http://localhost" + port + "/redirect/0",
         "origin not allowed for url (http://localhost" + port + "/redirect/0)"},
        {"https://127.0.0.1" + port + "/redirect/0",
         "origin not allowed for url (https://127.0.0.1" + port + "/redirect/0)"},
        {url("/redirect-to?url=") + canary.url() + "/x",
         "redirect to another origin refused for url (" + url("/redirect-to?url=") + canary.url() + "/x)"},
        {url("/redirect-to?url=//") + canary.url().substr(7) + "/x",
         "redirect to another origin refused for url (" + url("/redirect-to?url=//") + canary.url().substr(7) + "/x)"},
        {url("/redirect-to?url=/redirect/1"), ""},
    };
    for (const auto& c : cases) {
        auto result = command(Json{{"url", c.url}});
        if (c.error.empty()) {
            ASSERT_TRUE(result.ok()) << c.url << ": " << result.error().message;
            EXPECT_EQ(result.value().get<std::string>(), "arrived") << c.url;
        } else {
            ASSERT_FALSE(result.ok()) << c.url;
            EXPECT_EQ(result.error().message, c.error);
        }
    }
    EXPECT_FALSE(canary.reached()) << "a refused origin was contacted";
}

}  // namespace
}  // namespace vantrell
