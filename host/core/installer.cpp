/*
 * Downloads an installer with libcurl into a freshly created file while reporting progress, has
 * the platform verify it, then on the main loop starts it detached and ends the process. Request
 * holds a parsed URL and an easy handle set up like the page fetch, and turns curl results into
 * "<kind> for url (<url>)" errors; the caller attaches a write callback and its sink before
 * perform(). FileSink streams blocks to a descriptor and builds progress events, while MemorySink
 * collects the signature body up to a byte cap. The command checks its argument on the calling
 * thread, downloads and verifies on a detached worker, and posts progress and the final step to
 * the main loop.
 */
#include "installer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "http_fetch.h"
#include "signature.h"

extern char** environ;

namespace vantrell {
namespace {

// The signature fetch gets 10 s for the whole transfer and at most 64 KiB of body; anything longer
// is stopped by onMemoryBlock and reported as too large.
constexpr uint64_t kSignatureTimeoutMs = 10000;
constexpr size_t kSignatureMaxBytes = 64 * 1024;

// The strerror text followed by the raw number, so "(os error 13)" ends the message for error 13.
std::string osError(int number) {
    return std::string(std::strerror(number)) + " (os error " + std::to_string(number) + ")";
}

// Only A–Z are mapped, so the result never depends on the locale and non-ASCII bytes pass
// unchanged.
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    text.remove_prefix(text.size() - ending.size());
    for (size_t i = 0; i < ending.size(); ++i)
        if (asciiLower(text[i]) != asciiLower(ending[i])) return false;
    return true;
}

// Deleters let unique_ptr free the curl handles on every return path.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One GET in the form of the page fetch command: the same User-Agent, redirects followed, only
// http and https. The caller adds the body callback and any time limit.
class Request {
public:
    // The URL is parsed before any handle exists; a parse failure gets a fixed message without the
    // URL, while a non-http(s) scheme or a failed handle gets the URL appended.
    static Result<Request> prepare(const std::string& url) {
        Request request;
        request.m_url = url;
        request.m_parsed.reset(curl_url());
        if (!request.m_parsed || curl_url_set(request.m_parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
            return Error{"builder error: relative URL without a base or malformed URL"};
        char* scheme = nullptr;
        curl_url_get(request.m_parsed.get(), CURLUPART_SCHEME, &scheme, 0);
        std::string schemeText = scheme ? scheme : "";
        curl_free(scheme);
        if (schemeText != "http" && schemeText != "https") return request.failure("builder error");
        request.m_curl.reset(curl_easy_init());
        if (!request.m_curl) return request.failure("builder error");
        CURL* h = request.m_curl.get();
        // The handle keeps using this CURLU; m_curl is declared after m_parsed, so it is destroyed
        // first, while the URL it points to still exists.
        curl_easy_setopt(h, CURLOPT_CURLU, request.m_parsed.get());
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_USERAGENT, kFetchUserAgent);
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        // With at most 10 redirects, an eleventh makes curl return CURLE_TOO_MANY_REDIRECTS,
        // reported as "error following redirect".
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
        // Both the first request and every redirect are limited to http and https, so a Location
        // header cannot switch schemes.
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // Stops curl from using signals, since transfers run on worker threads in a process with
        // several threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        return request;
    }

    // Lets the caller add its write callback, sink and time limit before perform().
    CURL* handle() const { return m_curl.get(); }

    // Performs the request; on failure, the error in the page fetch command's form.
    Result<bool> perform() {
        // The header callback is bound here rather than in prepare() because prepare() returns the
        // Request by move, which would leave a stale address for m_headersDone.
        curl_easy_setopt(m_curl.get(), CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(m_curl.get(), CURLOPT_HEADERDATA, &m_headersDone);
        CURLcode code = curl_easy_perform(m_curl.get());
        switch (code) {
            case CURLE_OK:
                return true;
            case CURLE_TOO_MANY_REDIRECTS:
                return failure("error following redirect");
            case CURLE_URL_MALFORMAT:
            case CURLE_UNSUPPORTED_PROTOCOL:
                return failure("builder error");
            default:
                // m_headersDone shows whether the last response's headers had ended: a failure
                // after the blank line counts as a body error, one before it (connect, TLS, early
                // timeout) as a sending error.
                return failure(m_headersDone ? "error decoding response body" : "error sending request");
        }
    }

    // The code of the last response after redirects; 0 when none arrived.
    long status() const {
        long status = 0;
        curl_easy_getinfo(m_curl.get(), CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

private:
    // curl calls this once per header line, including status lines and the blank line closing each
    // header block; returning the full length lets the transfer go on.
    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        std::string_view line(data, size * count);
        bool* done = static_cast<bool*>(user);
        if (line.rfind("HTTP/", 0) == 0)
            *done = false;  // a new response, after a redirect
        else if (line == "\r\n" || line == "\n")
            *done = true;
        return size * count;
    }

    Error failure(const char* kind) const { return Error{std::string(kind) + " for url (" + m_url + ")"}; }

    std::string m_url;
    std::unique_ptr<CURLU, CurlUrlDeleter> m_parsed;
    std::unique_ptr<CURL, CurlDeleter> m_curl;
    bool m_headersDone = false;
};

// writeError holds the errno of a failed write, or EIO when write wrote nothing; curl is read for
// the content length at the first block.
struct FileSink {
    CURL* curl = nullptr;
    int fd = -1;
    const std::function<void(const DownloadProgress&)>* onProgress = nullptr;
    DownloadProgress progress;
    bool started = false;
    int writeError = 0;
};

// Retries partial writes and EINTR until the whole block is on disk; returning 0 makes curl abort
// with a write error. The total is taken once at the first block, and -1 (unknown length) leaves
// it empty.
size_t onFileBlock(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    size_t length = size * count;
    if (!sink->started) {
        sink->started = true;
        curl_off_t announced = -1;
        curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced >= 0) sink->progress.total = static_cast<uint64_t>(announced);
    }
    size_t done = 0;
    while (done < length) {
        ssize_t n = write(sink->fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            sink->writeError = n < 0 ? errno : EIO;
            return 0;  // ends the transfer
        }
        done += static_cast<size_t>(n);
    }
    sink->progress.downloaded += length;
    // With a total of 2000, the third 250-byte block gives downloaded 750 and percentage 37.
    sink->progress.percentage = progressPercentage(sink->progress.downloaded, sink->progress.total);
    // onProgress points at a std::function; an empty one (no event sender) is skipped.
    if (*sink->onProgress) (*sink->onProgress)(sink->progress);
    return length;
}

struct MemorySink {
    std::string body;
    size_t limit = 0;
    bool tooLarge = false;
};

size_t onMemoryBlock(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<MemorySink*>(user);
    size_t length = size * count;
    // With the 65536 limit, a body of 65000 plus a 1000-byte block gives 66000 > limit and aborts;
    // a body of exactly the limit is accepted.
    if (sink->body.size() + length > sink->limit) {
        sink->tooLarge = true;
        return 0;
    }
    sink->body.append(data, length);
    return length;
}

// The detached signature published beside the installer, or why there is none.
Result<std::string> fetchSignature(const std::string& url) {
    // tooLarge is checked before performed because the abort also makes perform() fail, and the
    // size message is the more exact one; any status other than 200, such as 404, means no
    // signature.
    auto request = Request::prepare(url);
    if (!request) return Error{"signature: cannot fetch the installer's signature: " + request.error().message};
    MemorySink sink{{}, kSignatureMaxBytes, false};
    CURL* h = request.value().handle();
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(kSignatureTimeoutMs));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onMemoryBlock);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    auto performed = request.value().perform();
    if (sink.tooLarge) return Error{"signature: " + url + " is too large to be a signature"};
    if (!performed) return Error{"signature: cannot fetch the installer's signature: " + performed.error().message};
    long status = request.value().status();
    if (status != 200)
        return Error{"signature: the installer has no signature (HTTP " + std::to_string(status) + " for url (" + url +
                     "))"};
    return std::move(sink.body);
}

// posix_spawnp searches PATH for argv[0] and returns an error number rather than setting errno;
// args points into argv's strings, which outlive the call. Success means only that the program
// started.
Result<bool> spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return Error{"no program to start"};
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own, so the installer outlives this process and its terminal; signals as
    // a freshly started program expects them.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed) return Error{argv[0] + ": " + osError(failed)};
    return true;
}

// Falls back to "/tmp" when temp_directory_path reports an error.
std::string temporaryFolder() {
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : folder.string();
}

}  // namespace

// total becomes null when no content length was announced.
Json DownloadProgress::toJson() const {
    return Json{
        {"downloaded", downloaded}, {"total", total ? Json(*total) : Json(nullptr)}, {"percentage", percentage}};
}

// 750 of 1000 gives 75; 1 of 3 gives 33.33, truncated to 33; 3000 of 1000 gives 300, since only
// the uint32 maximum caps it.
uint32_t progressPercentage(uint64_t downloaded, std::optional<uint64_t> total) {
    if (!total || *total == 0) return 0;
    double percent = static_cast<double>(downloaded) / static_cast<double>(*total) * 100.0;
    if (!(percent > 0)) return 0;
    if (percent >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(percent);
}

// The first matching kind in list order wins; the reference points into this InstallerRules and
// lives as long as it does.
const InstallerKind& InstallerRules::kindOf(std::string_view url) const {
    for (const auto& kind : byUrlEnding)
        if (endsWithIgnoringCase(url, "." + kind.suffix)) return kind;
    return fallback;
}

// An msi kind and path P give {"msiexec", "/i", P}; an empty launcher gives {P}.
std::vector<std::string> InstallerRules::startCommand(const InstallerKind& kind, const std::string& path) {
    std::vector<std::string> argv = kind.launcher;
    argv.push_back(path);
    return argv;
}

InstallerRules windowsInstallerRules() {
    return {{{"msi", {"msiexec", "/i"}, false}}, {"exe", {}, false}};
}

InstallerRules linuxInstallerRules() {
    return {{{"deb", {"xdg-open"}, false}}, {"run", {}, true}};
}

InstallerPlatform linuxInstallerPlatform(std::vector<std::string> publicKeys) {
    InstallerPlatform platform;
    platform.rules = linuxInstallerRules();
    platform.folder = temporaryFolder();
    if (publicKeys.empty()) platform.unavailable = Error{"signature: no update signing key is configured"};
    // verify checks for keys again, so a direct call is refused too; readSignatureFile first
    // checks that the fetched body is a signature at all, and only then is the file checked
    // against the keys.
    platform.verify = [keys = std::move(publicKeys)](const std::string& path, const std::string& url) -> Result<bool> {
        if (keys.empty()) return Error{"signature: no update signing key is configured"};
        const std::string signatureUrl = url + ".sig";
        auto signature = fetchSignature(signatureUrl);
        if (!signature) return signature.error();
        if (!readSignatureFile(signature.value()))
            return Error{"signature: " + signatureUrl + " does not hold an Ed25519 signature"};
        return verifyFileSignature(path, signature.value(), keys);
    };
    platform.start = spawnDetached;
    platform.exit = [] {
        // _exit skips stdio flushing, so buffered output is written first.
        std::fflush(nullptr);
        _exit(0);
    };
    return platform;
}

// unlink's result is ignored: a missing file is fine, and if removal fails, O_EXCL makes open
// fail. O_NOFOLLOW refuses a symbolic link at the final path component.
Result<bool> downloadToFile(const std::string& url, const std::string& path,
                            const std::function<void(const DownloadProgress&)>& onProgress) {
    auto request = Request::prepare(url);
    if (!request) return request.error();
    // The name is predictable and the folder may be shared: the old file is removed and the new
    // one created afresh, never through a link, and readable by its owner alone.
    unlink(path.c_str());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Error{osError(errno)};
    FileSink sink;
    sink.curl = request.value().handle();
    sink.fd = fd;
    sink.onProgress = &onProgress;
    curl_easy_setopt(sink.curl, CURLOPT_WRITEFUNCTION, onFileBlock);
    curl_easy_setopt(sink.curl, CURLOPT_WRITEDATA, &sink);
    auto performed = request.value().perform();
    int closed = close(fd);
    // errno is saved at once, before later calls can change it.
    int closeError = errno;
    // A write error comes first, since the curl failure it causes says less; a close error is
    // reported only when the transfer itself succeeded.
    if (sink.writeError) return Error{osError(sink.writeError)};
    if (!performed) return performed.error();
    if (closed != 0) return Error{osError(closeError)};
    return true;
}

void registerInstallCommand(CommandRegistry& registry, std::shared_ptr<const InstallerPlatform> platform) {
    // The url check and the unavailable check run on the calling thread, so these errors reply at
    // once. reply is called only on failure; on success platform->exit() ends the process.
    registry.add("download_and_install", [platform](const Json& args, CommandContext& context, Reply reply) {
        auto url = requireString(args, "download_and_install", "url");
        if (!url) return reply(url.error());
        if (platform->unavailable) return reply(*platform->unavailable);
        MainLoop* loop = &context.mainLoop;
        EventSender send = context.sendEvent;
        std::thread([platform, loop, send, url = url.value(), reply = std::move(reply)]() mutable {
            const InstallerKind& kind = platform->rules.kindOf(url);
            // A folder of /tmp and the suffix deb give /tmp/vantrell_update.deb.
            std::string path = (std::filesystem::path(platform->folder) / (kInstallerBaseName + kind.suffix)).string();
            std::function<void(const DownloadProgress&)> onProgress;
            if (send)
                onProgress = [loop, send](const DownloadProgress& progress) {
                    loop->post([send, payload = progress.toJson()] { send(kDownloadProgressEvent, payload); });
                };
            Result<bool> outcome = downloadToFile(url, path, onProgress);
            // Verification runs only after a complete download.
            if (outcome) outcome = platform->verify(path, url);
            // kind is captured by reference: it lives in platform->rules, which the captured
            // shared_ptr keeps alive until this task runs.
            loop->post([platform, &kind, path, outcome = std::move(outcome), reply = std::move(reply)]() mutable {
                if (!outcome) return reply(outcome.error());
                if (kind.ownerExecutable && chmod(path.c_str(), 0700) != 0) return reply(Error{osError(errno)});
                auto started = platform->start(InstallerRules::startCommand(kind, path));
                if (!started) return reply(started.error());
                platform->exit();
            });
        }).detach();
    });
}

}  // namespace vantrell
