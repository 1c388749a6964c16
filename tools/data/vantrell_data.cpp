// vantrell-data: makes, opens and checks the data server's files (tagged envelopes). The
// passphrase comes from the configuration the application is built with (or the file named by
// VANTRELL_CONFIG), never from the command line, so it does not show in process lists or shell
// history.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config.h"
#include "envelope.h"
#include "payload_check.h"

namespace {

using vantrell::data::Json;
using vantrell::data::Kind;

constexpr const char* kProgram = "vantrell-data";

constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

void printUsage(std::ostream& out) {
    out << "Usage: vantrell-data COMMAND [OPTIONS] [INPUT]\n"
           "\n"
           "Makes, opens and checks data files (tagged envelopes: \"TABG\" + encrypted JSON).\n"
           "\n"
           "Commands:\n"
           "  pack    JSON document in, envelope out\n"
           "  unpack  envelope in, JSON with two-space indentation out\n"
           "  check   checks a payload (JSON document or envelope) against --kind\n"
           "\n"
           "Options:\n"
           "  -k, --kind KIND    payload kind; pack and unpack refuse other payloads,\n"
           "                     check requires it\n"
           "  -o, --output FILE  output file (default: standard output); written whole or\n"
           "                     not at all, replacing FILE only on success\n"
           "  -h, --help         this text\n"
           "\n"
           "INPUT is a file name, or - or nothing for standard input.\n"
           "Kinds:";
    for (Kind kind : vantrell::data::allKinds()) out << ' ' << vantrell::data::kindName(kind);
    out << "\n"
           "\n"
           "The passphrase is the application's data-file passphrase, taken from the build's\n"
           "configuration or from the JSON file named by the VANTRELL_CONFIG variable.\n"
           "Exit status: 0 success, 1 bad input or output, 2 wrong usage or configuration.\n";
}

struct Options {
    std::string command;
    std::optional<Kind> kind;
    std::string input = "-";
    std::string output = "-";
};

// A failure that ends the program with one line on standard error.
struct Failure {
    int exitCode;
    std::string message;
    bool aboutInput = true;  // the line names the input
};

std::optional<Failure> parseArguments(int argc, char** argv, Options& options, bool& help) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool haveInput = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (arg == "-h" || arg == "--help") {
            help = true;
            return std::nullopt;
        } else if (arg == "-k" || arg == "--kind") {
            auto name = value();
            if (!name) return Failure{kExitUsage, "--kind needs a value"};
            options.kind = vantrell::data::parseKind(*name);
            if (!options.kind) return Failure{kExitUsage, "unknown kind \"" + *name + "\" (see --help)"};
        } else if (arg == "-o" || arg == "--output") {
            auto name = value();
            if (!name || name->empty()) return Failure{kExitUsage, "--output needs a file name"};
            options.output = *name;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Failure{kExitUsage, "unknown option " + arg + " (see --help)"};
        } else if (options.command.empty()) {
            options.command = arg;
        } else if (!haveInput) {
            options.input = arg;
            haveInput = true;
        } else {
            return Failure{kExitUsage, "more than one input given (see --help)"};
        }
    }
    if (options.command.empty()) return Failure{kExitUsage, "no command given (see --help)"};
    if (options.command != "pack" && options.command != "unpack" && options.command != "check")
        return Failure{kExitUsage, "unknown command \"" + options.command + "\" (see --help)"};
    if (options.command == "check" && !options.kind) return Failure{kExitUsage, "check needs --kind KIND"};
    if (options.command == "check" && options.output != "-") return Failure{kExitUsage, "check writes no output file"};
    return std::nullopt;
}

std::string inputName(const Options& options) {
    return options.input == "-" ? "standard input" : options.input;
}

std::optional<std::string> readInput(const std::string& path) {
    if (path == "-") {
        std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        if (std::cin.bad()) return std::nullopt;
        return text;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// Writes `content` to a temporary file beside `path` and renames it over `path`, so `path` is
// either the old file or the complete new one.
std::optional<Failure> writeWhole(const std::string& path, const std::string& content) {
    if (path == "-") {
        std::cout << content;
        std::cout.flush();
        if (!std::cout) return Failure{kExitBadInput, "cannot write to standard output", false};
        return std::nullopt;
    }
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return Failure{kExitBadInput, "cannot create a file beside " + path + ": " + std::strerror(errno), false};
    mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    size_t done = 0;
    while (ok && done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    int savedErrno = errno;
    ok = ok && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return std::nullopt;
    savedErrno = errno ? errno : savedErrno;
    std::remove(temp.c_str());
    return Failure{kExitBadInput, "cannot write " + path + ": " + std::strerror(savedErrno), false};
}

std::optional<Failure> checkKind(const Options& options, const Json& payload) {
    if (!options.kind) return std::nullopt;
    if (auto problem = vantrell::data::payloadProblem(*options.kind, payload))
        return Failure{kExitBadInput,
                       "rejected as " + std::string(vantrell::data::kindName(*options.kind)) + ": " + *problem};
    return std::nullopt;
}

std::optional<Failure> parseJson(const std::string& text, Json& document) {
    try {
        document = Json::parse(text);
        return std::nullopt;
    } catch (const Json::parse_error& error) {
        // nlohmann's message is one line: "[json.exception.parse_error.101] parse error at ...".
        std::string why = error.what();
        if (auto at = why.find("] "); at != std::string::npos) why = why.substr(at + 2);
        return Failure{kExitBadInput, "not JSON: " + why};
    }
}

std::optional<Failure> openInput(const std::string& text, const std::string& passphrase, Json& document) {
    auto opened = vantrell::data::openEnvelope(text, passphrase);
    if (opened.code != vantrell::data::EnvelopeCode::None)
        return Failure{kExitBadInput, opened.message + " (code " + std::to_string(int(opened.code)) + ")"};
    document = std::move(opened.data);
    return std::nullopt;
}

std::optional<Failure> run(const Options& options, const std::string& passphrase) {
    auto text = readInput(options.input);
    if (!text) return Failure{kExitBadInput, "cannot read the input"};
    Json document;
    if (options.command == "pack") {
        if (auto failure = parseJson(*text, document)) return failure;
        if (auto failure = checkKind(options, document)) return failure;
        auto envelope = vantrell::data::makeEnvelope(document, passphrase);
        if (!envelope) return Failure{kExitBadInput, "cannot encrypt the document (is every text UTF-8?)"};
        return writeWhole(options.output, *envelope);
    }
    if (options.command == "unpack") {
        if (auto failure = openInput(*text, passphrase, document)) return failure;
        if (auto failure = checkKind(options, document)) return failure;
        return writeWhole(options.output, vantrell::data::envelopeJson(document) + "\n");
    }
    // check: an envelope is opened first; anything else must be the JSON document itself.
    std::string_view body(*text);
    while (!body.empty() && std::isspace(static_cast<unsigned char>(body.front()))) body.remove_prefix(1);
    bool isEnvelope = body.substr(0, vantrell::data::kEnvelopeTag.size()) == vantrell::data::kEnvelopeTag;
    if (auto failure = isEnvelope ? openInput(*text, passphrase, document) : parseJson(*text, document)) return failure;
    if (auto failure = checkKind(options, document)) return failure;
    std::cout << inputName(options) << ": ok (" << vantrell::data::kindName(*options.kind) << ")\n";
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    auto fail = [&](const Failure& failure) {
        std::cerr << kProgram << ": " << (failure.aboutInput ? inputName(options) + ": " : "") << failure.message
                  << '\n';
        return failure.exitCode;
    };
    if (auto failure = parseArguments(argc, argv, options, help))
        return fail({failure->exitCode, failure->message, false});
    if (help) {
        printUsage(std::cout);
        return 0;
    }
    auto config = vantrell::loadEffectiveConfig();
    if (!config) return fail({kExitUsage, config.error().message, false});
    if (auto failure = run(options, config.value().passphrases[1])) return fail(*failure);
    return 0;
}
