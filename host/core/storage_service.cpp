#include "storage_service.h"

#include <ctime>
#include <utility>

#include "store_repair.h"

namespace vantrell {
namespace {

Error invalidArgs(std::string_view command, const char* key, const char* expected) {
    return Error{"invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: expected " +
                 expected};
}

Result<std::vector<std::string>> keyList(const Json& args, std::string_view command) {
    auto it = args.find("keys");
    if (it == args.end() || !it->is_array()) return invalidArgs(command, "keys", "a list of texts");
    std::vector<std::string> keys;
    keys.reserve(it->size());
    for (const auto& key : *it) {
        if (!key.is_string()) return invalidArgs(command, "keys", "a list of texts");
        keys.push_back(key.get<std::string>());
    }
    return keys;
}

Result<std::vector<StoredEntry>> entryList(const Json& args, std::string_view command) {
    auto it = args.find("entries");
    if (it == args.end() || !it->is_array()) return invalidArgs(command, "entries", "a list of [key, value] texts");
    std::vector<StoredEntry> entries;
    entries.reserve(it->size());
    for (const auto& entry : *it) {
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() || !entry[1].is_string())
            return invalidArgs(command, "entries", "a list of [key, value] texts");
        entries.emplace_back(entry[0].get<std::string>(), entry[1].get<std::string>());
    }
    return entries;
}

std::string sourceOf(const Json& args) {
    auto it = args.find("source");
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Json pairs(const std::vector<StoredEntry>& entries) {
    Json list = Json::array();
    for (const auto& [key, value] : entries) list.push_back(Json::array({key, value}));
    return list;
}

}  // namespace

Result<std::unique_ptr<StorageService>> StorageService::open(const std::string& path) {
    auto salvage = salvageDamagedStore(path, std::time(nullptr));
    if (!salvage) return salvage.error();
    auto store = KeyValueStore::open(path);
    if (!store) return store.error();
    if (salvage.value()) {
        // The readable entries carried over, and the copy named for the main window to tell.
        auto entries = std::move(salvage.value()->entries);
        entries.emplace_back(kDamagedCopyKey, salvage.value()->copyPath);
        auto written = store.value()->write(entries);
        if (!written) return written.error();
        // A store existed, so the web view's earlier storage was taken over when it was made:
        // taking it over again would bring back values older than the ones lost.
        auto marked = store.value()->importOnce({});
        if (!marked) return marked.error();
    }
    auto imported = store.value()->imported();
    if (!imported) return imported.error();
    return std::unique_ptr<StorageService>(new StorageService(std::move(store.value()), !imported.value()));
}

StorageService::StorageService(std::unique_ptr<KeyValueStore> store, bool importPending)
    : m_store(std::move(store)), m_importPending(importPending), m_alive(std::make_shared<bool>(true)) {
    m_worker = std::thread([this] { work(); });
}

StorageService::~StorageService() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
    m_alive.reset();
}

void StorageService::enqueue(std::function<void(KeyValueStore&)> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void StorageService::work() {
    for (;;) {
        std::function<void(KeyValueStore&)> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) return;  // stopping, and every queued call has run
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(*m_store);
    }
}

void StorageService::registerCommands(CommandRegistry& registry, Broadcast broadcast) {
    std::weak_ptr<bool> alive = m_alive;

    registry.add("storage:get", [this, alive](const Json& args, CommandContext& context, Reply reply) {
        auto it = args.find("keys");
        bool all = it == args.end() || it->is_null();
        std::vector<std::string> keys;
        if (!all) {
            auto listed = keyList(args, "storage:get");
            if (!listed) return reply(listed.error());
            keys = std::move(listed.value());
        }
        MainLoop* loop = &context.mainLoop;
        enqueue([=](KeyValueStore& store) {
            auto found = all ? store.readAll() : store.read(keys);
            loop->post([=] {
                if (alive.expired()) return;
                if (!found) return reply(found.error());
                reply(pairs(found.value()));
            });
        });
    });

    registry.add("storage:set", [this, alive, broadcast](const Json& args, CommandContext& context, Reply reply) {
        auto entries = entryList(args, "storage:set");
        if (!entries) return reply(entries.error());
        MainLoop* loop = &context.mainLoop;
        enqueue([=, entries = std::move(entries.value()), source = sourceOf(args)](KeyValueStore& store) {
            auto changed = store.write(entries);
            loop->post([=] {
                if (alive.expired()) return;
                if (!changed) return reply(changed.error());
                if (!changed.value().empty())
                    broadcast(kStorageChangedEvent, Json{{"source", source}, {"changes", pairs(changed.value())}});
                reply(Json(nullptr));
            });
        });
    });

    registry.add("storage:remove", [this, alive, broadcast](const Json& args, CommandContext& context, Reply reply) {
        auto keys = keyList(args, "storage:remove");
        if (!keys) return reply(keys.error());
        MainLoop* loop = &context.mainLoop;
        enqueue([=, keys = std::move(keys.value()), source = sourceOf(args)](KeyValueStore& store) {
            auto removed = store.erase(keys);
            loop->post([=] {
                if (alive.expired()) return;
                if (!removed) return reply(removed.error());
                if (!removed.value().empty()) {
                    Json changes = Json::array();
                    for (const auto& key : removed.value()) changes.push_back(Json::array({key, nullptr}));
                    broadcast(kStorageChangedEvent, Json{{"source", source}, {"changes", changes}});
                }
                reply(Json(nullptr));
            });
        });
    });

    registry.add("storage:import", [this, alive](const Json& args, CommandContext& context, Reply reply) {
        auto entries = entryList(args, "storage:import");
        if (!entries) return reply(entries.error());
        MainLoop* loop = &context.mainLoop;
        enqueue([=, this, entries = std::move(entries.value())](KeyValueStore& store) {
            auto added = store.importOnce(entries);
            if (added) m_importPending = false;
            loop->post([=] {
                if (alive.expired()) return;
                if (!added) return reply(added.error());
                reply(Json{{"added", added.value()}});
            });
        });
    });
}

}  // namespace vantrell
