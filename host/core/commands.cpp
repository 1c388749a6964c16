#include "commands.h"

#include <memory>
#include <thread>
#include <utility>

#include "http_fetch.h"

namespace vantrell {
namespace {

Error invalidArgs(std::string_view command, const char* key, std::string_view why) {
    return Error{"invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                 "`: " + std::string(why)};
}

}  // namespace

void CommandRegistry::add(std::string name, CommandHandler handler) {
    m_handlers[std::move(name)] = std::move(handler);
}

bool CommandRegistry::has(std::string_view name) const {
    return m_handlers.find(name) != m_handlers.end();
}

void CommandRegistry::dispatch(std::string_view name, const Json& args, CommandContext& context, Reply reply) const {
    auto it = m_handlers.find(name);
    if (it == m_handlers.end()) {
        reply(Error{"command " + std::string(name) + " not found"});
        return;
    }
    if (!args.is_object()) {
        reply(Error{"invalid args for command `" + std::string(name) + "`: expected an object"});
        return;
    }
    it->second(args, context, std::move(reply));
}

Result<std::string> requireString(const Json& args, std::string_view command, const char* key) {
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return invalidArgs(command, key, "missing required key " + std::string(key));
    if (!it->is_string()) return invalidArgs(command, key, "expected a string");
    return it->get<std::string>();
}

Result<std::optional<uint64_t>> optionalUnsigned(const Json& args, std::string_view command, const char* key) {
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return std::optional<uint64_t>{};
    if (it->is_number_unsigned()) return std::optional<uint64_t>{it->get<uint64_t>()};
    if (it->is_number_integer() && it->get<int64_t>() >= 0)
        return std::optional<uint64_t>{static_cast<uint64_t>(it->get<int64_t>())};
    if (it->is_number_float()) {
        double value = it->get<double>();
        // JSON from a page carries every number as a double; whole values are accepted.
        if (value >= 0 && value <= 1.8e19 && value == static_cast<double>(static_cast<uint64_t>(value)))
            return std::optional<uint64_t>{static_cast<uint64_t>(value)};
    }
    return invalidArgs(command, key, "expected a non-negative integer");
}

std::string greeting(std::string_view name) {
    return "Hello, " + std::string(name) + "! You've been greeted from Vantrell.";
}

void registerCoreCommands(CommandRegistry& registry, OriginSet fetchable) {
    registry.add("greet", [](const Json& args, CommandContext&, Reply reply) {
        auto name = requireString(args, "greet", "name");
        if (!name) return reply(name.error());
        reply(Json(greeting(name.value())));
    });

    auto origins = std::make_shared<const OriginSet>(std::move(fetchable));
    registry.add("fetch_url", [origins](const Json& args, CommandContext& context, Reply reply) {
        auto url = requireString(args, "fetch_url", "url");
        if (!url) return reply(url.error());
        auto timeout = optionalUnsigned(args, "fetch_url", "timeoutMs");
        if (!timeout) return reply(timeout.error());
        auto maxBytes = optionalUnsigned(args, "fetch_url", "maxBytes");
        if (!maxBytes) return reply(maxBytes.error());
        MainLoop* loop = &context.mainLoop;
        std::thread([loop, origins, url = url.value(), limit = timeout.value(), maxBytes = maxBytes.value(),
                     reply = std::move(reply)]() mutable {
            Result<std::string> body = fetchText(url, limit, origins.get(), maxBytes);
            loop->post([body = std::move(body), reply = std::move(reply)]() mutable {
                if (body)
                    reply(Json(std::move(body.value())));
                else
                    reply(body.error());
            });
        }).detach();
    });
}

}  // namespace vantrell
