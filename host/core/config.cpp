#include "config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "build_config_json.h"  // generated: kBuildConfigJson
#include "origins.h"
#include "signature.h"

namespace vantrell {
namespace {

using nlohmann::json;

Error badValue(std::string_view key, std::string_view why) {
    return Error{"config: \"" + std::string(key) + "\" " + std::string(why)};
}

Result<std::string> readString(const json& doc, const char* key) {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) return badValue(key, "must be a string");
    return it->get<std::string>();
}

// Overridable text keys and the members they set.
struct TextKey {
    const char* name;
    std::string AppConfig::*member;
};
constexpr TextKey kOverridableText[] = {
    {"previewOrigin", &AppConfig::previewOrigin},
    {"staticHost", &AppConfig::staticHost},
    {"dataServer", &AppConfig::dataServer},
    {"guideUrl", &AppConfig::guideUrl},
    {"facebookOrigin", &AppConfig::facebookOrigin},
    {"twitterOrigin", &AppConfig::twitterOrigin},
    {"ivPrefix", &AppConfig::ivPrefix},
    {"ivSuffix", &AppConfig::ivSuffix},
};
constexpr const char* kOverridableLists[] = {"passphrases", "updatePublicKeys"};
// Keys of the build file that a run-time file may not change.
constexpr const char* kFixedAtBuild[] = {"productName", "version", "identifier", "company", "debug"};

template <class Names>
bool listed(const Names& names, std::string_view key) {
    return std::any_of(std::begin(names), std::end(names), [&](const char* name) { return key == name; });
}

bool isOverridable(std::string_view key) {
    return listed(kOverridableLists, key) || std::any_of(std::begin(kOverridableText), std::end(kOverridableText),
                                                         [&](const TextKey& text) { return key == text.name; });
}

std::string stripTrailingSlashes(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

bool isFourAscii(const std::string& text) {
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

bool isPort(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    int port = std::stoi(std::string(text));
    return port >= 1 && port <= 65535;
}

// An address the pages read from or show: https, or http to this machine only.
constexpr const char* kSecureOnly = "must be https (http only for a loopback host such as 127.0.0.1)";

bool isSecureOrigin(const std::string& text) {
    return isHttpOrigin(text) && isSecureWebUrl(text);
}

// The checks on values that the rest of the application relies on.
std::optional<Error> valueProblem(const AppConfig& config) {
    if (!isHttpOrigin(config.previewOrigin))
        return badValue("previewOrigin", "must be an http or https origin (scheme://host[:port])");
    if (!isSecureWebUrl(config.previewOrigin)) return badValue("previewOrigin", kSecureOnly);
    if (config.dataServer != kBuiltInDataServer &&
        (!isSecureWebUrl(config.dataServer) || config.dataServer.find_first_of("?#") != std::string::npos))
        return badValue("dataServer", std::string(kSecureOnly) + ", without query or fragment, or " +
                                          kBuiltInDataServer + " for the built-in files");
    // No guide is a valid choice: the settings window then shows the built-in help alone.
    if (!config.guideUrl.empty() && !isSecureWebUrl(config.guideUrl)) return badValue("guideUrl", kSecureOnly);
    if (!isSecureOrigin(config.facebookOrigin))
        return badValue("facebookOrigin", std::string("must be an origin (scheme://host[:port]) and ") + kSecureOnly);
    if (!isSecureOrigin(config.twitterOrigin))
        return badValue("twitterOrigin", std::string("must be an origin (scheme://host[:port]) and ") + kSecureOnly);
    if (config.staticHost.empty() || !std::all_of(config.staticHost.begin(), config.staticHost.end(), isHostCharacter))
        return badValue("staticHost", "must be a host name (letters, digits, dots and hyphens)");
    for (size_t i = 0; i < config.passphrases.size(); ++i)
        if (config.passphrases[i].empty())
            return badValue("passphrases", "entry " + std::to_string(i + 1) + " is empty");
    if (!isFourAscii(config.ivPrefix)) return badValue("ivPrefix", "must be four ASCII characters");
    if (!isFourAscii(config.ivSuffix)) return badValue("ivSuffix", "must be four ASCII characters");
    for (size_t i = 0; i < config.updatePublicKeys.size(); ++i)
        if (auto problem = publicKeyProblem(config.updatePublicKeys[i]))
            return badValue("updatePublicKeys", "entry " + std::to_string(i + 1) + " is " + *problem);
    return std::nullopt;
}

}  // namespace

bool isHttpOrigin(std::string_view text) {
    std::string lower;
    for (char c : text.substr(0, 8)) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    std::string_view authority;
    if (lower.rfind("http://", 0) == 0)
        authority = text.substr(7);
    else if (lower.rfind("https://", 0) == 0)
        authority = text.substr(8);
    else
        return false;
    if (authority.empty()) return false;
    std::string_view host = authority;
    std::string_view port;
    if (authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        host = authority.substr(1, close - 1);
        if (!std::all_of(host.begin(), host.end(),
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; }))
            return false;
        std::string_view rest = authority.substr(close + 1);
        if (rest.empty()) return true;
        if (rest.front() != ':') return false;
        return isPort(rest.substr(1));
    }
    if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (!isPort(port)) return false;
    }
    return !host.empty() && std::all_of(host.begin(), host.end(), isHostCharacter);
}

json AppConfig::pageJson() const {
    return json{{"productName", productName},
                {"version", version},
                {"previewOrigin", previewOrigin},
                {"staticHost", staticHost},
                {"dataServer", dataServer},
                {"guideUrl", guideUrl},
                {"facebookOrigin", facebookOrigin},
                {"twitterOrigin", twitterOrigin},
                {"passphrases", passphrases},
                {"ivPrefix", ivPrefix},
                {"ivSuffix", ivSuffix}};
}

Result<AppConfig> parseConfig(const json& doc) {
    if (!doc.is_object()) return Error{"config: the document must be an object"};
    AppConfig config;
    const TextKey identity[] = {{"productName", &AppConfig::productName},
                                {"version", &AppConfig::version},
                                {"identifier", &AppConfig::identifier},
                                {"company", &AppConfig::company}};
    for (const auto& key : identity) {
        auto value = readString(doc, key.name);
        if (!value) return value.error();
        config.*key.member = value.value();
    }
    for (const auto& key : kOverridableText)
        if (!doc.contains(key.name)) return badValue(key.name, "is missing");
    if (!doc.contains("passphrases")) return badValue("passphrases", "is missing");
    if (auto debug = doc.find("debug"); debug != doc.end() && debug->is_boolean()) config.debug = debug->get<bool>();
    json overridable = json::object();
    for (const auto& [key, value] : doc.items())
        if (!listed(kFixedAtBuild, key)) overridable[key] = value;
    return applyOverrides(std::move(config), overridable);
}

Result<AppConfig> applyOverrides(AppConfig base, const json& overrides) {
    if (!overrides.is_object()) return Error{"config: the override file must hold a JSON object"};
    for (const auto& [key, value] : overrides.items()) {
        if (listed(kFixedAtBuild, key)) return badValue(key, "is fixed at build and cannot be overridden");
        if (!isOverridable(key)) return Error{"config: unknown key \"" + key + "\""};
    }
    for (const auto& key : kOverridableText) {
        auto it = overrides.find(key.name);
        if (it == overrides.end()) continue;
        if (!it->is_string()) return badValue(key.name, "must be a string");
        base.*key.member = it->get<std::string>();
    }
    if (auto it = overrides.find("passphrases"); it != overrides.end()) {
        if (!it->is_array() || it->size() != 4) return badValue("passphrases", "must be a list of four texts");
        for (size_t i = 0; i < 4; ++i) {
            if (!(*it)[i].is_string()) return badValue("passphrases", "must be a list of four texts");
            base.passphrases[i] = (*it)[i].get<std::string>();
        }
    }
    if (auto it = overrides.find("updatePublicKeys"); it != overrides.end()) {
        if (!it->is_array()) return badValue("updatePublicKeys", "must be a list of PEM texts");
        base.updatePublicKeys.clear();
        for (const auto& key : *it) {
            if (!key.is_string()) return badValue("updatePublicKeys", "must be a list of PEM texts");
            base.updatePublicKeys.push_back(key.get<std::string>());
        }
    }
    base.previewOrigin = stripTrailingSlashes(base.previewOrigin);
    base.dataServer = stripTrailingSlashes(base.dataServer);
    if (auto problem = valueProblem(base)) return *problem;
    return base;
}

const AppConfig& buildConfig() {
    static const AppConfig config = [] {
        auto parsed = parseConfig(json::parse(kBuildConfigJson));
        if (!parsed) {
            std::fprintf(stderr, "%s (in the build's configuration)\n", parsed.error().message.c_str());
            std::abort();  // a build fault: the unit tests check this file
        }
        return parsed.value();
    }();
    return config;
}

namespace {

// The whole of a regular file of at most kMaxConfigFileBytes. Opened without blocking, so a FIFO
// or a device named by mistake is refused at once instead of read for ever.
Result<std::string> readConfigFile(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Error{std::string("config: cannot read ") + path + ": " + std::strerror(errno)};
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return Error{std::string("config: ") + path + " is not a regular file"};
    }
    std::string text;
    char block[65536];
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            close(fd);
            return Error{std::string("config: cannot read ") + path + ": " + std::strerror(error)};
        }
        if (n == 0) break;
        text.append(block, static_cast<size_t>(n));
        if (text.size() > kMaxConfigFileBytes) {
            close(fd);
            return Error{std::string("config: ") + path + " is larger than 1 MiB"};
        }
    }
    close(fd);
    return text;
}

}  // namespace

Result<AppConfig> loadEffectiveConfig() {
    const char* path = std::getenv("VANTRELL_CONFIG");
    if (!path || !*path) return buildConfig();
    auto text = readConfigFile(path);
    if (!text) return text.error();
    json overrides = json::parse(text.value(), nullptr, false);
    if (overrides.is_discarded()) return Error{std::string("config: ") + path + " is not valid JSON"};
    auto applied = applyOverrides(buildConfig(), overrides);
    if (!applied) return Error{"config: " + std::string(path) + ": " + applied.error().message.substr(8)};
    return applied;
}

}  // namespace vantrell
