// Serves the local origin (app://localhost/...) from the asset table. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace vantrell {

inline constexpr const char* kAppScheme = "app";
inline constexpr const char* kAppOrigin = "app://localhost";

// Registers the scheme on `context` as secure and CORS-enabled. Every page served carries
// `pagePolicy` as its Content-Security-Policy.
void registerAppScheme(WebKitWebContext* context, std::string pagePolicy);

}  // namespace vantrell
