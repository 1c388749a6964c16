// The pages' key-value storage as host commands: one worker thread runs every storage call in the
// order the calls arrived (reads included, so a page reads its own earlier writes), and hands the
// outcome back on the user-interface thread. After a write is on disk, every window hears of the
// keys that changed, then the writer's promise resolves.
//
// Commands (arguments; result):
//   storage:get     {keys: list of texts, or null for all}     list of [key, value]
//   storage:set     {entries: list of [key, value], source?}  null
//   storage:remove  {keys: list of texts, source?}            null
//   storage:import  {entries: list of [key, value]}           {added: number}
// The change event `kStorageChangedEvent` carries {source, changes: list of [key, value or null]};
// `source` is whatever the writer passed, so a page can tell its own writes apart.
//
// A damaged storage file is copied aside before anything is written to it, and what could be read
// of it starts the fresh store (see store_repair.h); the entry `kDamagedCopyKey` then names the
// copy, until the main window has told the user and removed it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "commands.h"
#include "key_value_store.h"

namespace vantrell {

inline constexpr const char* kStorageChangedEvent = "storage-changed";
inline constexpr const char* kDamagedCopyKey = "storage-damaged-copy";

// Sends a named event with a payload to every window. Called on the user-interface thread.
using Broadcast = std::function<void(const std::string& event, const Json& payload)>;

class StorageService {
public:
    // Opens the database, first setting a damaged one aside; the error names the file.
    static Result<std::unique_ptr<StorageService>> open(const std::string& path);
    // Runs the calls still queued, then stops the worker.
    ~StorageService();
    StorageService(const StorageService&) = delete;
    StorageService& operator=(const StorageService&) = delete;

    // Whether the web view's earlier storage is still to be imported. Any thread.
    bool importPending() const { return m_importPending.load(); }

    // Adds the four storage commands. `broadcast` must stay valid while the service lives.
    void registerCommands(CommandRegistry& registry, Broadcast broadcast);

private:
    StorageService(std::unique_ptr<KeyValueStore> store, bool importPending);
    // Queues `job` for the worker. Any thread.
    void enqueue(std::function<void(KeyValueStore&)> job);
    void work();

    std::unique_ptr<KeyValueStore> m_store;
    std::atomic<bool> m_importPending;
    std::shared_ptr<bool> m_alive;  // hand-backs posted to the main loop check it is still there
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void(KeyValueStore&)>> m_jobs;
    bool m_stopping = false;
    std::thread m_worker;
};

}  // namespace vantrell
