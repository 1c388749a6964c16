// Values fixed at build time (config/vantrell.json), optionally overridden at run time by the JSON
// file named in VANTRELL_CONFIG. Platform-neutral; safe to call from any thread once built.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"

namespace vantrell {

struct AppConfig {
    std::string productName;
    std::string version;
    std::string identifier;
    std::string company;
    std::string previewOrigin;
    std::string staticHost;
    std::string dataServer;
    std::string guideUrl;
    std::string facebookOrigin;
    std::string twitterOrigin;
    std::array<std::string, 4> passphrases;
    std::string ivPrefix;
    std::string ivSuffix;
    std::vector<std::string> updatePublicKeys;  // PEM Ed25519 keys that may sign installers
    bool debug = false;

    // The values the pages need, as handed to them at document start.
    nlohmann::json pageJson() const;
};

// Parses a full configuration document (the build file).
Result<AppConfig> parseConfig(const nlohmann::json& doc);

// Applies the run-time override keys present in `overrides`. A key that is unknown or fixed at
// build, a value of the wrong type or a value that fails its check is refused with one line naming
// the key.
Result<AppConfig> applyOverrides(AppConfig base, const nlohmann::json& overrides);

// The data server's value for the files built into the application.
inline constexpr const char* kBuiltInDataServer = "app://localhost";
// The largest override file read.
inline constexpr size_t kMaxConfigFileBytes = 1024 * 1024;

// True for "http" or "https", "://", a host and an optional port, and nothing else.
bool isHttpOrigin(std::string_view text);

// The configuration compiled into this executable.
const AppConfig& buildConfig();

// buildConfig() plus the file named by VANTRELL_CONFIG, if that variable is set; errors name the
// file. Only a regular file of at most kMaxConfigFileBytes is read.
Result<AppConfig> loadEffectiveConfig();

}  // namespace vantrell
