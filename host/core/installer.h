// The download_and_install command: streams an installer to the temporary folder with progress
// events, has the platform verify it, starts it and ends the application. What differs between
// platforms (the kinds of installer and how each starts, the verification, ending the process) is
// an InstallerPlatform the backend supplies. Platform-neutral (POSIX file calls).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "result.h"

namespace vantrell {

inline constexpr const char* kDownloadProgressEvent = "download-progress";
inline constexpr const char* kInstallerBaseName = "vantrell_update.";

// The payload of one download-progress event.
struct DownloadProgress {
    uint64_t downloaded = 0;
    std::optional<uint64_t> total;  // the announced content length, when there was one
    uint32_t percentage = 0;

    Json toJson() const;
};

// downloaded / total × 100 in floating point, cut to [0, 4294967295] and truncated; 0 without a
// total or with a total of 0.
uint32_t progressPercentage(uint64_t downloaded, std::optional<uint64_t> total);

// One kind of installer file and how it is started.
struct InstallerKind {
    std::string suffix;                 // of the saved file: "vantrell_update." + suffix
    std::vector<std::string> launcher;  // program and arguments before the file's path; empty: run the file
    bool ownerExecutable = false;       // made executable by its owner only before it starts
};

// Which kind a download is: the first kind whose "." + suffix ends the URL (ASCII letters
// compared without case; a query or fragment after it does not count), else the fallback.
struct InstallerRules {
    std::vector<InstallerKind> byUrlEnding;
    InstallerKind fallback;

    const InstallerKind& kindOf(std::string_view url) const;
    // The argument vector that starts `path` of `kind`.
    static std::vector<std::string> startCommand(const InstallerKind& kind, const std::string& path);
};

// ".msi" through `msiexec /i`; anything else is an ".exe" started directly.
InstallerRules windowsInstallerRules();
// ".deb" handed to the system's package installer through the opener (xdg-open); anything else
// saved as ".run", made executable by its owner and started directly.
InstallerRules linuxInstallerRules();

struct InstallerPlatform {
    InstallerRules rules;
    std::string folder;  // where installers are saved
    // When set, the platform cannot verify any installer: every call is refused with it at once,
    // before anything is downloaded.
    std::optional<Error> unavailable;
    // Checks the saved installer downloaded from `url` before it may start. Worker thread.
    std::function<Result<bool>(const std::string& path, const std::string& url)> verify;
    // Starts a program without waiting for it. Main thread.
    std::function<Result<bool>(const std::vector<std::string>& argv)> start;
    // Ends the process at once with exit code 0. Main thread.
    std::function<void()> exit;
};

// Linux: a detached Ed25519 signature at the installer's URL + ".sig" must verify against one of
// `publicKeys` (without any key, nothing can be verified and the platform is unavailable); programs start in a session
// of their own; the process ends with _exit(0).
InstallerPlatform linuxInstallerPlatform(std::vector<std::string> publicKeys);

// Streams the body of a GET of `url` into a new file at `path` (a file already there is removed
// first), calling `onProgress` after each block written. Blocking: call it from a worker thread.
Result<bool> downloadToFile(const std::string& url, const std::string& path,
                            const std::function<void(const DownloadProgress&)>& onProgress);

// Registers download_and_install. Each call runs on its own worker thread; progress events reach
// the pages through the context's event sender.
void registerInstallCommand(CommandRegistry& registry, std::shared_ptr<const InstallerPlatform> platform);

}  // namespace vantrell
