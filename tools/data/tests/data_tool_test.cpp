// The data-file tool: the envelope against the real `openssl enc` command as a peer, the payload
// checks against the case table shared with the pages, and the command line on bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config.h"
#include "envelope.h"
#include "payload_check.h"

namespace vantrell::data {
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

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::path(::testing::TempDir()) / "vantrell-data-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    fs::path operator/(const std::string& name) const { return m_path / name; }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Runs a shell command line with its output streams captured in files of `dir`.
Outcome shell(const TempDir& dir, const std::string& command) {
    std::string line = command + " >" + quoted((dir / "stdout").string()) + " 2>" + quoted((dir / "stderr").string());
    int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(dir / "stdout"), readFile(dir / "stderr")};
}

Outcome tool(const TempDir& dir, const std::string& args) {
    return shell(dir, "env -u VANTRELL_CONFIG " + quoted(VANTRELL_DATA_TOOL) + " " + args);
}

const std::string& passphrase() {
    return buildConfig().passphrases[1];
}

// ---- Base64 ----------------------------------------------------------------------------------

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "+/8="},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64Encode(plain), encoded);
        EXPECT_EQ(base64Decode(encoded), plain) << encoded;
    }
}

TEST(Base64, SkipsLineBreaksAndRefusesOtherCharacters) {
    EXPECT_EQ(base64Decode("Zm9v\nYmFy\r\n"), "foobar");
    EXPECT_EQ(base64Decode("Zm9vYg"), "foob");  // unpadded
    for (const char* bad : {"Zm9v!", "Zm9vY", "Zg=", "Z===", "Zm-v"}) EXPECT_FALSE(base64Decode(bad)) << bad;
}

// ---- Envelope --------------------------------------------------------------------------------

TEST(Envelope, RoundTripKeepsKeyOrderAndTwoSpaceIndentation) {
    Json document = Json::parse(R"({"type":"auto-topics","topics":[{"name":"חדשות","channels":[]}],"a":1})");
    auto envelope = makeEnvelope(document, passphrase());
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->substr(0, 14), "TABGU2FsdGVkX1");  // the marker, then Base64 of "Salted__"
    EXPECT_NE(makeEnvelope(document, passphrase()), envelope) << "every envelope has a fresh salt";
    Opened opened = openEnvelope(*envelope + "\n", passphrase());
    ASSERT_EQ(opened.code, EnvelopeCode::None) << opened.message;
    EXPECT_EQ(opened.data, document);
    EXPECT_EQ(envelopeJson(opened.data),
              "{\n  \"type\": \"auto-topics\",\n  \"topics\": [\n    {\n      \"name\": \"חדשות\",\n"
              "      \"channels\": []\n    }\n  ],\n  \"a\": 1\n}");
}

TEST(Envelope, OpenSslDecryptsWhatTheToolMakes) {
    TempDir dir;
    Json document = Json::parse(R"({"version":"9.9.9","download":"https://data.example/setup.msi"})");
    auto envelope = makeEnvelope(document, passphrase());
    ASSERT_TRUE(envelope);
    writeFile(dir / "body", envelope->substr(4));
    writeFile(dir / "pass", passphrase());
    Outcome run = shell(dir, "openssl enc -d -aes-256-cbc -md md5 -a -A -pass file:" + quoted((dir / "pass").string()) +
                                 " -in " + quoted((dir / "body").string()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, envelopeJson(document));
}

TEST(Envelope, OpensWhatOpenSslEncrypts) {
    TempDir dir;
    const std::string json = "{\n  \"type\": \"banners\",\n  \"banners\": [],\n  \"blockSize\": 5\n}";
    writeFile(dir / "plain", json);
    writeFile(dir / "pass", passphrase());
    // With -A one line; without it OpenSSL wraps the Base64 every 64 characters.
    for (const char* lineOption : {"-A", ""}) {
        Outcome run = shell(dir, std::string("openssl enc -e -aes-256-cbc -md md5 -salt -a ") + lineOption +
                                     " -pass file:" + quoted((dir / "pass").string()) + " -in " +
                                     quoted((dir / "plain").string()));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        Opened opened = openEnvelope("TABG" + run.out, passphrase());
        ASSERT_EQ(opened.code, EnvelopeCode::None) << lineOption << ": " << opened.message;
        EXPECT_EQ(opened.data, Json::parse(json));
    }
}

TEST(Envelope, ReportsTheCodesOfThePages) {
    auto seal = [](const std::string& plain) { return "TABG" + *saltedEncrypt(plain, passphrase()); };
    const struct {
        const char* name;
        std::string text;
        EnvelopeCode code;
    } cases[] = {
        {"empty", "", EnvelopeCode::NoInput},
        {"white space only", " \n", EnvelopeCode::NoInput},
        {"no marker", "{\"type\":\"banners\"}", EnvelopeCode::NoTag},
        {"marker in other case", "tabg" + seal("{}").substr(4), EnvelopeCode::NoTag},
        {"white space before the marker", " " + seal("{}"), EnvelopeCode::NoTag},
        {"a line break after the envelope", seal("{}") + "\r\n", EnvelopeCode::None},
        {"garbage after the marker", "TABGnot-base64!", EnvelopeCode::NotDecrypted},
        {"Base64 without the salt marker", "TABGaGVsbG8gd29ybGQgaGVsbG8gd29ybGQ=", EnvelopeCode::NotDecrypted},
        {"cut cipher text", seal("{\"a\": 1}").substr(0, 40), EnvelopeCode::NotDecrypted},
        {"empty plaintext", seal(""), EnvelopeCode::NotDecrypted},
        {"plaintext not UTF-8", seal("{\"a\": \"\xff\"}"), EnvelopeCode::NotDecrypted},
        {"plaintext not JSON", seal("hello"), EnvelopeCode::NotJson},
        {"byte-order mark before the JSON", seal("\xEF\xBB\xBF{}"), EnvelopeCode::NotJson},
        {"JSON null", seal("null"), EnvelopeCode::None},
    };
    for (const auto& c : cases) EXPECT_EQ(openEnvelope(c.text, passphrase()).code, c.code) << c.name;
}

TEST(Envelope, AWrongPassphraseNeverOpensIt) {
    for (int i = 0; i < 20; ++i) {
        auto envelope = makeEnvelope(Json{{"n", i}}, passphrase());
        EXPECT_NE(openEnvelope(*envelope, "another-pass").code, EnvelopeCode::None);
    }
}

// ---- Payload checks --------------------------------------------------------------------------

TEST(PayloadCheck, FollowsTheCaseTableSharedWithThePages) {
    Json cases = Json::parse(readFile(fs::path(VANTRELL_SOURCE_DIR) / "tests/fixtures/data/payload-cases.json"));
    ASSERT_GT(cases.size(), 20u);
    for (const auto& c : cases) {
        auto kind = parseKind(c["kind"].get<std::string>());
        ASSERT_TRUE(kind) << c["kind"];
        auto problem = payloadProblem(*kind, c["payload"]);
        EXPECT_EQ(!problem, c["accepted"].get<bool>())
            << c["kind"] << " / " << c["case"] << ": " << problem.value_or("accepted");
    }
    for (Kind kind : allKinds()) EXPECT_EQ(parseKind(kindName(kind)), kind);
}

// ---- Command line ----------------------------------------------------------------------------

TEST(Tool, PacksAndUnpacksThroughFilesAndPipes) {
    TempDir dir;
    const std::string source = "{\"z\": [1, 2], \"a\": \"שלום\"}";
    writeFile(dir / "in.json", source);
    Outcome packed =
        tool(dir, "pack -o " + quoted((dir / "out.dat").string()) + " " + quoted((dir / "in.json").string()));
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    EXPECT_EQ(packed.out, "");
    EXPECT_EQ(openEnvelope(readFile(dir / "out.dat"), passphrase()).data, Json::parse(source));

    Outcome unpacked = tool(dir, "unpack " + quoted((dir / "out.dat").string()));
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
    EXPECT_EQ(unpacked.out, "{\n  \"z\": [\n    1,\n    2\n  ],\n  \"a\": \"שלום\"\n}\n");

    std::string bin = quoted(VANTRELL_DATA_TOOL);
    Outcome piped = shell(dir, "env -u VANTRELL_CONFIG sh -c " +
                                   quoted(bin + " pack --kind update < " + quoted((dir / "update.json").string()) +
                                          " | " + bin + " unpack - --kind update"));
    EXPECT_NE(piped.exitCode, 0) << "no such input file yet";
    writeFile(dir / "update.json", R"({"version":"1.2.1","download":"https://data.example/a.msi"})");
    piped = shell(dir, "env -u VANTRELL_CONFIG sh -c " +
                           quoted(bin + " pack --kind update < " + quoted((dir / "update.json").string()) + " | " +
                                  bin + " unpack - --kind update"));
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, "{\n  \"version\": \"1.2.1\",\n  \"download\": \"https://data.example/a.msi\"\n}\n");

    Outcome checked = tool(dir, "check --kind update " + quoted((dir / "update.json").string()));
    EXPECT_EQ(checked.exitCode, 0) << checked.err;
    checked = tool(dir, "check -k update " + quoted((dir / "out.dat").string()));
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_NE(checked.err.find("rejected as update: no version or download"), std::string::npos) << checked.err;
}

TEST(Tool, BadInputGivesOneLineAndLeavesTheOutputFileAlone) {
    TempDir dir;
    auto envelope = makeEnvelope(Json{{"type", "auto-topics"}, {"topics", Json::array()}}, passphrase());
    writeFile(dir / "topics.dat", *envelope);
    writeFile(dir / "damaged.dat", envelope->substr(0, envelope->size() - 8));
    writeFile(dir / "hello.dat", "TABG" + *saltedEncrypt("hello", passphrase()));
    writeFile(dir / "topics.json", R"({"type": "auto-topics", "topics": []})");
    writeFile(dir / "broken.json", R"({"type": "auto-topics", "topics": [)");
    writeFile(dir / "other-pass.json", R"({"passphrases": ["a", "b", "c", "d"]})");

    const struct {
        const char* name;
        std::string args;
        std::string expected;  // part of the error line
    } cases[] = {
        {"pack of a text that is not JSON", "pack broken.json", "broken.json: not JSON"},
        {"pack of the wrong kind", "pack --kind banners topics.json", "rejected as banners: type is \"auto-topics\""},
        {"unpack of plain JSON", "unpack topics.json", "not an envelope"},
        {"unpack of a damaged envelope", "unpack damaged.dat", "cannot decrypt"},
        {"unpack of an envelope around a non-JSON text", "unpack hello.dat", "not JSON (code 3)"},
        {"unpack of the wrong kind", "unpack --kind source topics.dat", "rejected as source: "},
        {"a missing input file", "unpack no-such.dat", "no-such.dat: cannot read the input"},
    };
    for (const auto& c : cases) {
        writeFile(dir / "result", "previous content");
        Outcome run = shell(dir, "cd " + quoted(dir.path().string()) + " && env -u VANTRELL_CONFIG " +
                                     quoted(VANTRELL_DATA_TOOL) + " " + c.args + " -o result");
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(run.err.rfind("vantrell-data: ", 0), 0u) << c.name << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(readFile(dir / "result"), "previous content") << c.name;
    }

    // A build with other passphrases cannot open the file.
    Outcome run = shell(dir, "VANTRELL_CONFIG=" + quoted((dir / "other-pass.json").string()) + " " +
                                 quoted(VANTRELL_DATA_TOOL) + " unpack " + quoted((dir / "topics.dat").string()));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot decrypt"), std::string::npos) << run.err;

    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 9u) << "no temporary file is left behind";
}

TEST(Tool, RefusesWrongUsage) {
    TempDir dir;
    const char* cases[] = {"",
                           "encrypt x.json",
                           "pack --pass secret x.json",
                           "check x.json",
                           "pack --kind nope x.json",
                           "pack a.json b.json",
                           "pack -o"};
    for (const char* args : cases) {
        Outcome run = tool(dir, args);
        EXPECT_EQ(run.exitCode, 2) << args;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << args << ": " << run.err;
    }
    Outcome help = tool(dir, "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: vantrell-data"), std::string::npos);
    EXPECT_NE(help.out.find("channel-list"), std::string::npos);
}

}  // namespace
}  // namespace vantrell::data
