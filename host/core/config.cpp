#include "config.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "build_config_json.h"  // generated: kBuildConfigJson

namespace vantrell {
namespace {

using nlohmann::json;

Result<std::string> readString(const json& doc, const char* key) {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) return Error{std::string("config: \"") + key + "\" must be a string"};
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

std::string stripTrailingSlashes(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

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
    for (const auto& key : kOverridableText) {
        auto value = readString(doc, key.name);
        if (!value) return value.error();
        config.*key.member = value.value();
    }
    auto pass = doc.find("passphrases");
    if (pass == doc.end()) return Error{"config: \"passphrases\" is missing"};
    auto withPassphrases = applyOverrides(config, json{{"passphrases", *pass}});
    if (!withPassphrases) return withPassphrases.error();
    config = withPassphrases.value();
    if (auto debug = doc.find("debug"); debug != doc.end() && debug->is_boolean()) config.debug = debug->get<bool>();
    config.previewOrigin = stripTrailingSlashes(config.previewOrigin);
    config.dataServer = stripTrailingSlashes(config.dataServer);
    return config;
}

Result<AppConfig> applyOverrides(AppConfig base, const json& overrides) {
    if (!overrides.is_object()) return Error{"config: the override file must hold a JSON object"};
    for (const auto& key : kOverridableText) {
        auto it = overrides.find(key.name);
        if (it == overrides.end()) continue;
        if (!it->is_string()) return Error{std::string("config: \"") + key.name + "\" must be a string"};
        base.*key.member = it->get<std::string>();
    }
    if (auto it = overrides.find("passphrases"); it != overrides.end()) {
        if (!it->is_array() || it->size() != 4) return Error{"config: \"passphrases\" must be a list of four texts"};
        for (size_t i = 0; i < 4; ++i) {
            if (!(*it)[i].is_string()) return Error{"config: \"passphrases\" must be a list of four texts"};
            base.passphrases[i] = (*it)[i].get<std::string>();
        }
    }
    base.previewOrigin = stripTrailingSlashes(base.previewOrigin);
    base.dataServer = stripTrailingSlashes(base.dataServer);
    return base;
}

const AppConfig& buildConfig() {
    static const AppConfig config = [] {
        auto parsed = parseConfig(json::parse(kBuildConfigJson));
        if (!parsed) std::abort();  // the build checked this file; a failure here is a build fault
        return parsed.value();
    }();
    return config;
}

Result<AppConfig> loadEffectiveConfig() {
    const char* path = std::getenv("VANTRELL_CONFIG");
    if (!path || !*path) return buildConfig();
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{std::string("config: cannot read ") + path};
    std::stringstream text;
    text << in.rdbuf();
    json overrides = json::parse(text.str(), nullptr, false);
    if (overrides.is_discarded()) return Error{std::string("config: ") + path + " is not valid JSON"};
    return applyOverrides(buildConfig(), overrides);
}

}  // namespace vantrell
