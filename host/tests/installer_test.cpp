// download_and_install: the installer kinds, the progress arithmetic, the streamed download
// against the project's local HTTP server, the signature check and the whole command with a
// recording starter in place of the operating system's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "../core/http_fetch.h"
#include "../core/installer.h"
#include "../core/signature.h"
#include "queue_loop.h"
#include "test_server.h"

namespace vantrell {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::path(::testing::TempDir()) / "vantrell-install-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    fs::path operator/(const std::string& name) const { return m_path / name; }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// ---- Kinds and progress ----------------------------------------------------------------------

TEST(InstallerRules, NameAndStartEachKind) {
    const InstallerRules windows = windowsInstallerRules();
    const InstallerRules onLinux = linuxInstallerRules();
    const struct {
        const InstallerRules* rules;
        const char* url;
        const char* suffix;
        std::vector<std::string> command;  // for the file /t/f
    } cases[] = {
        {&windows, "https://x.example/Setup.MSI", "msi", {"msiexec", "/i", "/t/f"}},
        {&windows, "https://x.example/setup.msi", "msi", {"msiexec", "/i", "/t/f"}},
        {&windows, "https://x.example/setup.exe", "exe", {"/t/f"}},
        {&windows, "https://x.example/setup", "exe", {"/t/f"}},
        {&windows, "https://x.example/setup.msi?v=2", "exe", {"/t/f"}},
        {&windows, "https://x.example/setup.msi#a", "exe", {"/t/f"}},
        {&windows, "msi", "exe", {"/t/f"}},
        {&onLinux, "https://x.example/vantrell_1.3.0_amd64.deb", "deb", {"xdg-open", "/t/f"}},
        {&onLinux, "https://x.example/VANTRELL.DEB", "deb", {"xdg-open", "/t/f"}},
        {&onLinux, "https://x.example/vantrell.deb?mirror=1", "run", {"/t/f"}},
        {&onLinux, "https://x.example/vantrell.AppImage", "run", {"/t/f"}},
        {&onLinux, "https://x.example/setup.msi", "run", {"/t/f"}},
    };
    for (const auto& c : cases) {
        const InstallerKind& kind = c.rules->kindOf(c.url);
        EXPECT_EQ(kind.suffix, c.suffix) << c.url;
        EXPECT_EQ(InstallerRules::startCommand(kind, "/t/f"), c.command) << c.url;
    }
    EXPECT_TRUE(onLinux.fallback.ownerExecutable);
    EXPECT_FALSE(onLinux.byUrlEnding.at(0).ownerExecutable) << "a package is opened, never run";
}

TEST(DownloadProgress, PercentageArithmetic) {
    const struct {
        uint64_t downloaded;
        std::optional<uint64_t> total;
        uint32_t percentage;
    } cases[] = {
        {999, 1000, 99},
        {1000, 1000, 100},
        {1, 3, 33},
        {0, 1000, 0},
        {500, std::nullopt, 0},
        {500, 0, 0},
        {2000, 1000, 200},  // a server that announced too little
        {UINT64_MAX, 1, 4294967295u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(progressPercentage(c.downloaded, c.total), c.percentage)
            << c.downloaded << " of " << (c.total ? std::to_string(*c.total) : "null");
    EXPECT_EQ(DownloadProgress({7, std::nullopt, 0}).toJson(),
              Json::parse(R"({"downloaded": 7, "total": null, "percentage": 0})"));
    EXPECT_EQ(DownloadProgress({7, 10, 70}).toJson(),
              Json::parse(R"({"downloaded": 7, "total": 10, "percentage": 70})"));
}

// ---- Signatures ------------------------------------------------------------------------------

TEST(Signature, FileChecks) {
    TempDir dir;
    auto key = generateSigningKey();
    auto other = generateSigningKey();
    ASSERT_TRUE(key && other);
    const std::string installer = "#!/bin/sh\necho installed\n";
    writeFile(dir / "installer", installer);
    writeFile(dir / "empty", "");
    auto signature = signMessage(installer, key.value().privateKey);
    ASSERT_TRUE(signature);
    std::string good = signatureFileText(signature.value());
    std::string tampered = installer;
    tampered[3] ^= 1;
    writeFile(dir / "tampered", tampered);
    std::string byOther = signatureFileText(signMessage(installer, other.value().privateKey).value());
    std::string wrapped = good.substr(0, 40) + "\r\n" + good.substr(40);

    const std::vector<std::string> mine{key.value().publicKey};
    const std::vector<std::string> both{other.value().publicKey, key.value().publicKey};
    const struct {
        const char* name;
        const char* file;
        std::string signatureFile;
        std::vector<std::string> keys;
        const char* error;  // empty: verifies
    } cases[] = {
        {"good signature", "installer", good, mine, ""},
        {"good signature, second key of two", "installer", good, both, ""},
        {"Base64 wrapped over lines", "installer", wrapped, mine, ""},
        {"raw signature bytes", "installer", signature.value(), mine, ""},
        {"signed by another key", "installer", byOther, mine, "does not match any update signing key"},
        {"file changed after signing", "tampered", good, mine, "does not match any update signing key"},
        {"signature of another file", "empty", good, mine, "does not match any update signing key"},
        {"no key configured", "installer", good, {}, "no update signing key is configured"},
        {"not Base64", "installer", "<html>404</html>", mine, "does not hold an Ed25519 signature"},
        {"too short", "installer", good.substr(0, 40), mine, "does not hold an Ed25519 signature"},
        {"empty signature file", "installer", "", mine, "does not hold an Ed25519 signature"},
        {"missing installer", "no-such-file", good, mine, "No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        auto outcome = verifyFileSignature((dir / c.file).string(), c.signatureFile, c.keys);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(outcome) << c.name << ": " << outcome.error().message;
        } else {
            ASSERT_FALSE(outcome) << c.name;
            EXPECT_TRUE(contains(outcome.error().message, c.error)) << c.name << ": " << outcome.error().message;
            EXPECT_EQ(outcome.error().message.rfind("signature: ", 0), 0u) << c.name;
            EXPECT_FALSE(contains(outcome.error().message, "\n")) << c.name;
        }
    }
}

TEST(Signature, KeysAreCheckedAndNeverAskForAPassword) {
    auto key = generateSigningKey();
    ASSERT_TRUE(key);
    EXPECT_TRUE(contains(key.value().privateKey, "-----BEGIN PRIVATE KEY-----"));
    EXPECT_TRUE(contains(key.value().publicKey, "-----BEGIN PUBLIC KEY-----"));
    EXPECT_FALSE(publicKeyProblem(key.value().publicKey));
    for (const std::string& bad :
         {std::string(), std::string("hello"), key.value().privateKey, key.value().publicKey.substr(0, 60)})
        EXPECT_TRUE(publicKeyProblem(bad)) << bad;
    EXPECT_FALSE(signMessage("x", key.value().publicKey)) << "a public key cannot sign";
    EXPECT_FALSE(verifyMessage("x", std::string(64, 'a'), key.value().publicKey));
}

// ---- Download --------------------------------------------------------------------------------

class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initHttp();
        s_files = new TempDir();
        s_server = new testing::LocalServer(s_files->path().string());
        s_key = generateSigningKey().value();
        s_otherKey = generateSigningKey().value();
    }
    static void TearDownTestSuite() {
        delete s_server;
        delete s_files;
    }
    static std::string url(const std::string& name) { return s_server->url() + "/files/" + name; }

    // Publishes `content` as `name`, with a signature by `key` unless that is empty.
    static void publish(const std::string& name, const std::string& content, const KeyPairPem* key) {
        writeFile(*s_files / name, content);
        fs::remove(*s_files / (name + ".sig"));
        if (key)
            writeFile(*s_files / (name + ".sig"), signatureFileText(signMessage(content, key->privateKey).value()));
    }

    static TempDir* s_files;
    static testing::LocalServer* s_server;
    static KeyPairPem s_key;
    static KeyPairPem s_otherKey;
    TempDir m_out;
};
TempDir* Install::s_files = nullptr;
testing::LocalServer* Install::s_server = nullptr;
KeyPairPem Install::s_key;
KeyPairPem Install::s_otherKey;

std::string patternBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

TEST_F(Install, StreamsTheBodyWithProgressAfterEachBlock) {
    const std::string body = patternBytes(50000);
    publish("blob.bin", body, nullptr);
    const struct {
        const char* name;
        std::string query;
        bool announced;
    } cases[] = {
        {"with a content length", "?chunk=4000&pause=5", true},
        {"without a content length", "?chunk=4000&pause=5&nolength=1", false},
    };
    for (const auto& c : cases) {
        std::vector<DownloadProgress> events;
        fs::path path = m_out / "vantrell_update.run";
        auto outcome = downloadToFile(url("blob.bin" + c.query), path.string(),
                                      [&](const DownloadProgress& p) { events.push_back(p); });
        ASSERT_TRUE(outcome) << c.name << ": " << outcome.error().message;
        EXPECT_EQ(readFile(path), body) << c.name;
        ASSERT_GE(events.size(), 2u) << c.name << ": one event per block";
        uint64_t previous = 0;
        for (const auto& e : events) {
            EXPECT_GT(e.downloaded, previous) << c.name;
            previous = e.downloaded;
            if (c.announced) {
                EXPECT_EQ(e.total, std::optional<uint64_t>(body.size())) << c.name;
                EXPECT_EQ(e.percentage, progressPercentage(e.downloaded, body.size())) << c.name;
            } else {
                EXPECT_EQ(e.total, std::nullopt) << c.name;
                EXPECT_EQ(e.percentage, 0u) << c.name;
            }
        }
        EXPECT_EQ(events.back().downloaded, body.size()) << c.name;
        EXPECT_EQ(events.back().percentage, c.announced ? 100u : 0u) << c.name;
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << c.name << ": readable by its owner alone until it starts";
    }
}

TEST_F(Install, DownloadFailures) {
    fs::path path = m_out / "vantrell_update.run";
    std::string closedPort = "http://127.0.0.1:1/setup.run";
    const struct {
        const char* name;
        std::string url;
        std::string path;
        std::string error;
    } cases[] = {
        {"no server", closedPort, path.string(), "error sending request for url (" + closedPort + ")"},
        {"not a URL", "setup.run", path.string(), "builder error: relative URL without a base or malformed URL"},
        {"not http", "file:///etc/passwd", path.string(), "builder error for url (file:///etc/passwd)"},
        {"folder missing", url("blob.bin"), (m_out / "no-such-dir" / "f").string(),
         "No such file or directory (os error 2)"},
        {"broken connection", s_server->url() + "/broken", path.string(),
         "error decoding response body for url (" + s_server->url() + "/broken)"},
    };
    publish("blob.bin", "x", nullptr);
    for (const auto& c : cases) {
        auto outcome = downloadToFile(c.url, c.path, [](const DownloadProgress&) {});
        ASSERT_FALSE(outcome) << c.name;
        EXPECT_EQ(outcome.error().message, c.error) << c.name;
    }
}

TEST_F(Install, ReplacesWhateverWasThereWithoutFollowingLinks) {
    publish("new.bin", "new installer", nullptr);
    fs::path path = m_out / "vantrell_update.run";
    fs::path victim = m_out / "victim";
    writeFile(victim, "keep me");
    fs::create_symlink(victim, path);
    ASSERT_TRUE(downloadToFile(url("new.bin"), path.string(), [](const DownloadProgress&) {}));
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(readFile(path), "new installer");
    EXPECT_EQ(readFile(victim), "keep me");

    ASSERT_TRUE(downloadToFile(url("no-such-file"), path.string(), [](const DownloadProgress&) {}))
        << "the status is not examined";
    EXPECT_TRUE(contains(readFile(path), "404 Not Found"));
}

// ---- The command -----------------------------------------------------------------------------

struct Recorded {
    std::vector<std::vector<std::string>> started;
    int exits = 0;
    std::vector<Json> events;
};

class InstallCommand : public Install {
protected:
    // Runs download_and_install for `url` with the Linux platform's verification, saving into
    // this test's folder and recording what would start. Returns the reply, or nothing when the
    // command ended the application.
    std::optional<Result<Json>> run(const std::string& installerUrl, std::vector<std::string> keys,
                                    Recorded& recorded) {
        InstallerPlatform platform = linuxInstallerPlatform(std::move(keys));
        platform.folder = m_out.path().string();
        platform.start = [&](const std::vector<std::string>& argv) -> Result<bool> {
            recorded.started.push_back(argv);
            return true;
        };
        platform.exit = [&] { ++recorded.exits; };
        CommandRegistry registry;
        registerInstallCommand(registry, std::make_shared<const InstallerPlatform>(std::move(platform)));
        testing::QueueLoop loop;
        std::optional<Result<Json>> reply;
        CommandContext context{loop, "main", [&](const std::string& event, const Json& payload) {
                                   EXPECT_EQ(event, "download-progress");
                                   recorded.events.push_back(payload);
                               }};
        registry.dispatch("download_and_install", Json{{"url", installerUrl}}, context,
                          [&](Result<Json> r) { reply = std::move(r); });
        loop.runUntil([&] { return reply.has_value() || recorded.exits > 0; }, std::chrono::seconds(20));
        return reply;
    }
};

TEST_F(InstallCommand, StartsAGoodSignedInstallerAndEnds) {
    const std::string script = "#!/bin/sh\necho ran\n";
    publish("setup.sh", script, &s_key);
    publish("vantrell_1.3.0_amd64.deb", "!<arch>\npackage", &s_key);
    const struct {
        const char* name;
        std::string file;
        std::string savedAs;
        std::vector<std::string> launcher;
        unsigned mode;
    } cases[] = {
        {"a program", "setup.sh", "vantrell_update.run", {}, 0700},
        {"a package", "vantrell_1.3.0_amd64.deb", "vantrell_update.deb", {"xdg-open"}, 0600},
    };
    for (const auto& c : cases) {
        Recorded recorded;
        auto reply = run(url(c.file), {s_otherKey.publicKey, s_key.publicKey}, recorded);
        EXPECT_FALSE(reply) << c.name << ": " << (reply && !*reply ? reply->error().message : "answered");
        std::vector<std::string> expected = c.launcher;
        expected.push_back((m_out / c.savedAs).string());
        ASSERT_EQ(recorded.started.size(), 1u) << c.name;
        EXPECT_EQ(recorded.started[0], expected) << c.name;
        EXPECT_EQ(recorded.exits, 1) << c.name;
        struct stat info {};
        ASSERT_EQ(stat((m_out / c.savedAs).c_str(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & 0777, c.mode) << c.name;
        ASSERT_FALSE(recorded.events.empty()) << c.name;
        EXPECT_EQ(recorded.events.back()["percentage"], 100) << c.name;
        EXPECT_EQ(recorded.events.back()["downloaded"], fs::file_size(*s_files / c.file)) << c.name;
    }
}

TEST_F(InstallCommand, RefusesWhatDoesNotVerifyAndStartsNothing) {
    const std::string script = "#!/bin/sh\necho ran\n";
    publish("unsigned.sh", script, nullptr);
    publish("other-key.sh", script, &s_otherKey);
    publish("tampered.sh", script, &s_key);
    writeFile(*s_files / "tampered.sh", "#!/bin/sh\necho evil\n");
    writeFile(*s_files / "garbage.sh", script);
    writeFile(*s_files / "garbage.sh.sig", "not a signature");
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> keys;
        std::string error;
    } cases[] = {
        {"no signature",
         "unsigned.sh",
         {s_key.publicKey},
         "signature: the installer has no signature (HTTP 404 for url (" + url("unsigned.sh.sig") + "))"},
        {"signed by another key",
         "other-key.sh",
         {s_key.publicKey},
         "signature: the installer's signature does not match any update signing key"},
        {"changed after signing",
         "tampered.sh",
         {s_key.publicKey},
         "signature: the installer's signature does not match any update signing key"},
        {"not a signature",
         "garbage.sh",
         {s_key.publicKey},
         "signature: " + url("garbage.sh.sig") + " does not hold an Ed25519 signature"},
        {"a 404 page saved as the installer",
         "missing.sh",
         {s_key.publicKey},
         "signature: the installer has no signature (HTTP 404 for url (" + url("missing.sh.sig") + "))"},
        {"no signing key configured", "tampered.sh", {}, "signature: no update signing key is configured"},
        {"no server", "", {s_key.publicKey}, "error sending request for url (http://127.0.0.1:1/x.run)"},
        {"missing url", "-", {s_key.publicKey}, "invalid args `url` for command `download_and_install`"},
    };
    for (const auto& c : cases) {
        Recorded recorded;
        std::optional<Result<Json>> reply;
        if (c.file == "-") {
            CommandRegistry registry;
            registerInstallCommand(registry, std::make_shared<const InstallerPlatform>(linuxInstallerPlatform({})));
            testing::QueueLoop loop;
            CommandContext context{loop, "main"};
            registry.dispatch("download_and_install", Json::object(), context, [&](Result<Json> r) { reply = r; });
        } else {
            reply = run(c.file.empty() ? "http://127.0.0.1:1/x.run" : url(c.file), c.keys, recorded);
        }
        ASSERT_TRUE(reply) << c.name;
        ASSERT_FALSE(*reply) << c.name;
        EXPECT_TRUE(contains(reply->error().message, c.error)) << c.name << ": " << reply->error().message;
        EXPECT_TRUE(recorded.started.empty()) << c.name;
        EXPECT_EQ(recorded.exits, 0) << c.name;
    }
    EXPECT_TRUE(fs::exists(m_out / "vantrell_update.run")) << "a refused installer stays in the folder";
}

// Without a signing key nothing could ever be started: nothing is downloaded either.
TEST_F(InstallCommand, RefusesBeforeDownloadingWithoutASigningKey) {
    publish("setup-unverifiable.sh", "#!/bin/sh\necho ran\n", &s_key);
    Recorded recorded;
    auto reply = run(url("setup-unverifiable.sh"), {}, recorded);
    ASSERT_TRUE(reply);
    ASSERT_FALSE(*reply);
    EXPECT_EQ(reply->error().message, "signature: no update signing key is configured");
    EXPECT_TRUE(recorded.events.empty());
    EXPECT_TRUE(recorded.started.empty());
    EXPECT_FALSE(fs::exists(m_out / "vantrell_update.run"));
}

TEST(InstallerStart, StartsProgramsAndReportsTheOperatingSystemsError) {
    TempDir dir;
    InstallerPlatform platform = linuxInstallerPlatform({});
    fs::path record = dir / "record";
    fs::path script = dir / "installer";
    writeFile(script, "#!/bin/sh\necho \"ran $# $PPID\" > '" + record.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    ASSERT_TRUE(platform.start({script.string()}));
    for (int i = 0; i < 100 && readFile(record).empty(); ++i) usleep(20000);
    EXPECT_EQ(readFile(record).rfind("ran 0 ", 0), 0u) << readFile(record);

    fs::path notAProgram = dir / "data";
    writeFile(notAProgram, "just data\n");
    fs::permissions(notAProgram, fs::perms::owner_all);
    auto failed = platform.start({notAProgram.string()});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, notAProgram.string() + ": Exec format error (os error 8)");
    failed = platform.start({"vantrell-no-such-opener", "x"});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "vantrell-no-such-opener: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vantrell
