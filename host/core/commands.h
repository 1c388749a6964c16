// The host commands pages can call: one registry from name to handler, argument decoding, and
// the thread hand-off. Platform-neutral: the backend supplies a MainLoop that runs a task on the
// user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "origins.h"
#include "result.h"

namespace vantrell {

using Json = nlohmann::json;

// Runs tasks on the user-interface thread. post() may be called from any thread.
class MainLoop {
public:
    virtual ~MainLoop() = default;
    virtual void post(std::function<void()> task) = 0;
};

// Receives a command's outcome exactly once, on the user-interface thread.
using Reply = std::function<void(Result<Json>)>;

// Sends a named event with a JSON payload to every window's page. User-interface thread only.
using EventSender = std::function<void(const std::string& event, const Json& payload)>;

struct CommandContext {
    MainLoop& mainLoop;
    std::string windowLabel;     // the calling window
    EventSender sendEvent = {};  // empty where no window listens
};

using CommandHandler = std::function<void(const Json& args, CommandContext& context, Reply reply)>;

class CommandRegistry {
public:
    void add(std::string name, CommandHandler handler);
    bool has(std::string_view name) const;
    // Runs the named command; an unknown name or non-object arguments reject at once.
    void dispatch(std::string_view name, const Json& args, CommandContext& context, Reply reply) const;

private:
    std::map<std::string, CommandHandler, std::less<>> m_handlers;
};

// Argument decoding. Keys are matched exactly (camelCase); other keys are ignored.
Result<std::string> requireString(const Json& args, std::string_view command, const char* key);
// Absent or null gives nothing; anything but a non-negative integer is an error.
Result<std::optional<uint64_t>> optionalUnsigned(const Json& args, std::string_view command, const char* key);

// The text of the greet command.
std::string greeting(std::string_view name);

// Registers fetch_url and greet. fetch_url reads only from the origins of `fetchable` (redirects
// included) and runs each call on its own worker thread.
void registerCoreCommands(CommandRegistry& registry, OriginSet fetchable);

}  // namespace vantrell
