// The pages' key-value storage: the SQLite store, and the storage commands with their ordering,
// change events and durability.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "../core/key_value_store.h"
#include "../core/storage_service.h"
#include "queue_loop.h"

namespace vantrell {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<StoredEntry>;

// Fixture that gives each test its own empty temporary folder. The folder is named from the
// process id and the running test's name, so separate tests and concurrent runs never share a
// database file.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("vantrell-storage-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Anything left from an earlier run with the same pid and test name is removed first, so
        // every test starts with no database file.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    // The whole folder is removed, including any -wal files or damaged copies created beside the
    // database.
    void TearDown() override { fs::remove_all(m_dir); }

    std::string dbPath() const { return (m_dir / "storage.db").string(); }

    // On failure this records a non-fatal expectation carrying the error message and returns null.
    // Callers must ASSERT_TRUE the pointer before using it.
    std::unique_ptr<KeyValueStore> openStore() {
        auto store = KeyValueStore::open(dbPath());
        EXPECT_TRUE(store.ok()) << store.error().message;
        return store ? std::move(store.value()) : nullptr;
    }

    fs::path m_dir;
};

// ---- the store

TEST_F(StorageTest, ValuesReadBackExactly) {
    // Each value must come back byte for byte: an empty value, a NUL inside a value and inside a
    // key, a 3 MiB value, and the empty key. The NUL cases use an explicit length because a plain
    // literal would stop at the NUL.
    const Entries values = {
        {"plain", "abc"},
        {"empty", ""},
        {"hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
        {"emoji", "\xF0\x9F\x98\x80 x"},
        {"envelope", "\x01json:[1,{\"a\":null}]"},
        {"nul inside", std::string("a\0b", 3)},
        {std::string("key\0with nul", 12), "v"},
        {"large", std::string(3 * 1024 * 1024, 'L')},
        {"", "an empty key"},
    };
    {
        // The first connection lives in an inner scope, so it is destroyed before the second one
        // opens.
        auto store = openStore();
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->write(values).ok());
    }
    auto store = openStore();  // a fresh connection reads what the first one committed
    ASSERT_TRUE(store);
    std::vector<std::string> keys;
    for (const auto& [key, value] : values) keys.push_back(key);
    // The keys are requested in the order they were written, so the comparison checks order as
    // well as contents.
    auto read = store->read(keys);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read.value(), values);
}

TEST_F(StorageTest, ReadsInTheOrderAskedAndLeavesOutAbsentKeys) {
    auto store = openStore();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->write({{"b", "2"}, {"a", "1"}, {"c", "3"}}).ok());
    struct Case {
        std::vector<std::string> keys;
        Entries expected;
    };
    // Results follow the requested order rather than storage order. Absent keys are dropped
    // instead of being returned empty, and an empty request gives an empty result.
    const Case cases[] = {
        {{"c", "a"}, {{"c", "3"}, {"a", "1"}}},
        {{"zz", "b", "yy"}, {{"b", "2"}}},
        {{"zz"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        auto read = store->read(c.keys);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read.value(), c.expected);
    }
    // readAll comes back sorted by key (a, b, c) even though the entries were written as b, a, c.
    auto all = store->readAll();
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all.value(), (Entries{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
}

TEST_F(StorageTest, WriteAndEraseReportWhatChanged) {
    auto store = openStore();
    ASSERT_TRUE(store);
    auto first = store->write({{"a", "1"}, {"b", "2"}});
    ASSERT_TRUE(first.ok());
    // write returns only the entries whose stored value changed; on an empty store every entry
    // counts.
    EXPECT_EQ(first.value(), (Entries{{"a", "1"}, {"b", "2"}}));
    // The same value again is no change; a new value is.
    auto second = store->write({{"a", "1"}, {"b", "two"}, {"c", "3"}});
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value(), (Entries{{"b", "two"}, {"c", "3"}}));

    // erase reports only the keys that existed, in request order, and skips "absent" without
    // error.
    auto erased = store->erase({"a", "absent", "c"});
    ASSERT_TRUE(erased.ok());
    EXPECT_EQ(erased.value(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(store->readAll().value(), (Entries{{"b", "two"}}));
}

TEST_F(StorageTest, ImportHappensOnceAndNeverOverwrites) {
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        // A new database starts with imported() false.
        EXPECT_FALSE(store->imported().value());
        ASSERT_TRUE(store->write({{"written-first", "new"}}).ok());
        // importOnce adds only keys not already present. "written-first" keeps "new", so 2 of the
        // 3 entries are added.
        auto added = store->importOnce({{"written-first", "old"}, {"ss_0001", "x"}, {"tt_0002", "y"}});
        ASSERT_TRUE(added.ok()) << added.error().message;
        EXPECT_EQ(added.value(), 2u);
    }
    auto store = openStore();
    ASSERT_TRUE(store);
    // The import flag persists across connections.
    EXPECT_TRUE(store->imported().value());
    ASSERT_TRUE(store->erase({"ss_0001"}).ok());
    // Even with ss_0001 erased, a second importOnce adds nothing: neither the missing key nor the
    // new "other". The import is one-time, not a merge.
    auto again = store->importOnce({{"ss_0001", "x"}, {"other", "z"}});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), 0u);
    EXPECT_EQ(store->readAll().value(), (Entries{{"tt_0002", "y"}, {"written-first", "new"}}));
}

TEST_F(StorageTest, RefusesWhatIsNotADatabase) {
    std::ofstream(m_dir / "garbage.db") << std::string(8192, 'g');
    fs::create_directories(m_dir / "a-folder.db");
    // Three rejected paths: a junk file, a directory, and a file in a folder that does not exist.
    // rfind(prefix, 0) == 0 is a starts-with test, so each message must begin by naming the path
    // and then give a reason.
    for (const fs::path& path : {m_dir / "garbage.db", m_dir / "a-folder.db", m_dir / "missing/storage.db"}) {
        auto store = KeyValueStore::open(path.string());
        ASSERT_FALSE(store.ok()) << path;
        EXPECT_EQ(store.error().message.rfind("storage: cannot open " + path.string() + ": ", 0), 0u)
            << store.error().message;
    }
    // Rejecting a file must not truncate or rewrite it.
    EXPECT_EQ(fs::file_size(m_dir / "garbage.db"), 8192u);  // left as it was
}

// Another program holding the write lock: the write fails with a message, and stores nothing.
TEST_F(StorageTest, AFailedWriteStoresNothing) {
    auto store = openStore();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->write({{"a", "before"}}).ok());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
    // BEGIN EXCLUSIVE on a second raw connection holds the write lock, so the store's write cannot
    // commit.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto blocked = store->write({{"a", "after"}, {"b", "new"}});
    // The lock is released and the connection closed before any ASSERT, so an early return cannot
    // leave them open.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().message.rfind("storage: write: ", 0), 0u) << blocked.error().message;
    // Neither is "a" updated nor "b" added: the two-entry write is all or nothing.
    EXPECT_EQ(store->readAll().value(), (Entries{{"a", "before"}}));
}

// A writer killed at any moment has every write it saw return on disk.
TEST_F(StorageTest, ReturnedWritesSurviveTheWriterBeingKilled) {
    // The child reports on this pipe the number of each write it saw return successfully.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child writes forever, pairing a counter with an item whose length, 1000+i, identifies
    // it. It reports i only after write returns. Exit codes 3, 4 and 5 tell the failures apart,
    // and _exit keeps the forked copy from running the parent's cleanup.
    if (child == 0) {
        close(pipeFds[0]);
        auto store = KeyValueStore::open(dbPath());
        if (!store) _exit(3);
        for (int i = 1;; ++i) {
            std::string n = std::to_string(i);
            if (!store.value()->write({{"counter", n}, {"item-" + n, std::string(1000 + i, 'x')}})) _exit(4);
            if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(5);
        }
    }
    close(pipeFds[1]);
    int confirmed = 0;
    // Each read overwrites confirmed with the latest reported number. The loop ends at 150 or when
    // the pipe closes because the child died.
    while (confirmed < 150 && read(pipeFds[0], &confirmed, sizeof confirmed) == sizeof confirmed) {
    }
    // SIGKILL gives the child no chance to flush or close, so only what its writes already made
    // durable can survive.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(pipeFds[0]);
    // If the child stopped early, the loop ends below 150 and this check fails.
    ASSERT_GE(confirmed, 150);

    auto store = openStore();
    ASSERT_TRUE(store);
    auto counter = store->read({"counter"});
    ASSERT_TRUE(counter.ok());
    ASSERT_EQ(counter.value().size(), 1u);
    // The counter may be ahead of confirmed, since the child can finish a write after its last
    // report, but it is never behind.
    EXPECT_GE(std::stoi(counter.value()[0].second), confirmed);
    // Every confirmed item must be present, with its exact length of 1000+i.
    for (int i = 1; i <= confirmed; ++i) {
        auto item = store->read({"item-" + std::to_string(i)});
        ASSERT_TRUE(item.ok() && item.value().size() == 1) << i;
        EXPECT_EQ(item.value()[0].second.size(), static_cast<size_t>(1000 + i));
    }
}

// ---- the commands

class StorageCommands : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        // The service is opened only after the base SetUp has created the folder.
        openService();
    }
    void TearDown() override {
        // The service is released before the folder is removed, so it has closed its file first.
        m_service.reset();
        StorageTest::TearDown();
    }
    void openService() {
        // The registry is rebuilt so that a reopened service registers into a clean one. Events
        // are logged into the same m_log as replies, which lets tests check the order of events
        // relative to replies. A failing ASSERT here returns only from this helper.
        m_registry = CommandRegistry();
        auto service = StorageService::open(dbPath());
        ASSERT_TRUE(service.ok()) << service.error().message;
        m_service = std::move(service.value());
        m_service->registerCommands(m_registry, [this](const std::string& event, const Json& payload) {
            m_log.push_back(Json{{"event", event}, {"payload", payload}});
        });
    }

    // Sends a call without waiting; its reply lands in m_log.
    void send(const std::string& name, const Json& args) {
        CommandContext context{m_loop, "main"};
        // Each reply is logged under its command name, with either its value or its error message.
        // The reply counter lets waitForReplies know when every send has been answered.
        m_registry.dispatch(name, args, context, [this, name](Result<Json> r) {
            m_log.push_back(r ? Json{{"reply", name}, {"value", r.value()}}
                              : Json{{"reply", name}, {"error", r.error().message}});
            ++m_replies;
        });
        ++m_sent;
    }
    void waitForReplies() {
        // The loop is driven until the number of replies matches the number of sends, failing
        // after 20 seconds.
        EXPECT_TRUE(m_loop.runUntil([this] { return m_replies == m_sent; }, std::chrono::seconds(20)));
    }
    // call clears the log, sends one command and waits for its reply. The last entry becomes the
    // Result, since any event for the command is logged before the reply. Earlier entries stay in
    // m_log for inspection.
    Result<Json> call(const std::string& name, const Json& args) {
        m_log.clear();
        send(name, args);
        waitForReplies();
        const Json& last = m_log.back();
        if (last.contains("error")) return Error{last["error"].get<std::string>()};
        return last["value"];
    }

    testing::QueueLoop m_loop;
    CommandRegistry m_registry;
    std::unique_ptr<StorageService> m_service;
    std::vector<Json> m_log;
    int m_sent = 0;
    int m_replies = 0;
};

TEST_F(StorageCommands, RunInTheOrderSentSoReadsSeeEarlierWrites) {
    for (int i = 1; i <= 30; ++i) {
        // Thirty set/get pairs are sent without waiting. Each get must see the value from the set
        // sent just before it.
        send("storage:set", Json{{"entries", Json::array({Json::array({"k", std::to_string(i)})})}});
        send("storage:get", Json{{"keys", Json::array({"k"})}});
    }
    send("storage:remove", Json{{"keys", Json::array({"k"})}});
    // Once the removal has run, this last get must come back empty.
    send("storage:get", Json{{"keys", nullptr}});
    waitForReplies();
    std::vector<Json> reads;
    for (const auto& entry : m_log)
        if (entry.value("reply", "") == "storage:get") reads.push_back(entry["value"]);
    // 30 paired gets plus the final one make 31.
    ASSERT_EQ(reads.size(), 31u);
    for (int i = 1; i <= 30; ++i) EXPECT_EQ(reads[i - 1], Json::parse("[[\"k\",\"" + std::to_string(i) + "\"]]"));
    EXPECT_EQ(reads[30], Json::array());
}

TEST_F(StorageCommands, EveryWindowHearsOfChangesBeforeTheWriterIsAnswered) {
    // The event is logged before the reply and carries the caller's source and the changed
    // entries, in order.
    ASSERT_TRUE(call("storage:set", Json::parse(R"({"entries": [["a", "1"], ["b", "2"]], "source": "page-1"})")));
    EXPECT_EQ(m_log, (std::vector<Json>{
                         Json::parse(R"({"event": "storage-changed",
                                         "payload": {"source": "page-1", "changes": [["a", "1"], ["b", "2"]]}})"),
                         Json::parse(R"({"reply": "storage:set", "value": null})"),
                     }));
    struct Case {
        const char* name;
        const char* command;
        const char* args;
        const char* changes;  // null: no event at all
    };
    // The cases share one store and run in order, starting from a=1, b=2. Same value: no event. b
    // 2→3: only b is reported. Removing a and zz reports a with null. Repeating that removal
    // changes nothing, so there is no event. Empty entries: no event. Each case still gets a null
    // reply.
    const Case cases[] = {
        {"same value again", "storage:set", R"({"entries": [["a", "1"]], "source": "p"})", nullptr},
        {"one of two changed", "storage:set", R"({"entries": [["a", "1"], ["b", "3"]], "source": "p"})",
         R"([["b", "3"]])"},
        {"removal of a stored and an absent key", "storage:remove", R"({"keys": ["a", "zz"], "source": "p"})",
         R"([["a", null]])"},
        {"removal of absent keys only", "storage:remove", R"({"keys": ["a", "zz"], "source": "p"})", nullptr},
        {"nothing to write", "storage:set", R"({"entries": []})", nullptr},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(call(c.command, Json::parse(c.args))) << c.name;
        std::vector<Json> expected;
        if (c.changes)
            expected.push_back(Json{{"event", "storage-changed"},
                                    {"payload", {{"source", "p"}, {"changes", Json::parse(c.changes)}}}});
        // The reply value is null whether or not anything changed.
        expected.push_back(Json{{"reply", c.command}, {"value", nullptr}});
        EXPECT_EQ(m_log, expected) << c.name;
    }
}

TEST_F(StorageCommands, BadArgumentsRejectAndStoreNothing) {
    struct Case {
        const char* command;
        const char* args;
    };
    // Malformed shapes: keys that are not an array, a non-string key, missing entries, an object
    // instead of an array, pairs of the wrong length, and non-string values. These include a null
    // value and a bad pair after a valid one.
    const Case cases[] = {
        {"storage:get", R"({"keys": "a"})"},
        {"storage:get", R"({"keys": ["a", 1]})"},
        {"storage:set", R"({})"},
        {"storage:set", R"({"entries": {"a": "1"}})"},
        {"storage:set", R"({"entries": [["a"]]})"},
        {"storage:set", R"({"entries": [["ok", "1"], ["a", 1]]})"},
        {"storage:set", R"({"entries": [["a", "1", "2"]]})"},
        {"storage:set", R"({"entries": [["a", null]]})"},
        {"storage:remove", R"({"keys": null})"},
        {"storage:remove", R"({"keys": [["a"]]})"},
        {"storage:import", R"({"entries": "a"})"},
    };
    for (const auto& c : cases) {
        auto result = call(c.command, Json::parse(c.args));
        ASSERT_FALSE(result.ok()) << c.command << " " << c.args;
        // Every refusal starts with "invalid args `".
        EXPECT_EQ(result.error().message.rfind("invalid args `", 0), 0u) << result.error().message;
    }
    // An empty get returns nothing, so no refused set stored anything, not even the valid
    // ["ok","1"] pair.
    EXPECT_EQ(call("storage:get", Json::object()).value(), Json::array());
    EXPECT_TRUE(m_service->importPending());  // a refused import is not the import
}

TEST_F(StorageCommands, ImportsOnceAcrossRestarts) {
    // A fresh database has the import pending.
    EXPECT_TRUE(m_service->importPending());
    auto added = call("storage:import", Json::parse(R"({"entries": [["ss_0001", "a"], ["tt_0002", "b"]]})"));
    ASSERT_TRUE(added.ok()) << added.error().message;
    EXPECT_EQ(added.value(), Json::parse(R"({"added": 2})"));
    EXPECT_FALSE(m_service->importPending());
    // Resetting and reopening on the same file acts as a restart.
    m_service.reset();
    openService();
    EXPECT_FALSE(m_service->importPending());
    // After the restart, a later import adds 0, and the store keeps exactly the first import.
    EXPECT_EQ(call("storage:import", Json::parse(R"({"entries": [["other", "c"]]})")).value(),
              Json::parse(R"({"added": 0})"));
    EXPECT_EQ(call("storage:get", Json::object()).value(), Json::parse(R"([["ss_0001", "a"], ["tt_0002", "b"]])"));
}

// Closing the application while writes are queued still writes them.
TEST_F(StorageCommands, QueuedWritesAreWrittenWhenTheServiceCloses) {
    // 200 sets are queued without running m_loop. Destroying the service must still write all of
    // them.
    for (int i = 0; i < 200; ++i)
        send("storage:set", Json{{"entries", Json::array({Json::array({"k" + std::to_string(i), "v"})})}});
    m_service.reset();
    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->readAll().value().size(), 200u);
}

// ---- a damaged file

// The store of a user with topics, closed as the application leaves it (everything in the file).
Entries writeUsersStore(const std::string& path) {
    // Fills keys ss_0001 to ss_0015 with 300 bytes each, using one letter per key, except ss_0008,
    // which holds 6000 bytes. importOnce with no entries only marks the import done.
    Entries entries;
    for (int i = 1; i <= 15; i++) {
        char key[16];
        // %04d zero-pads, so i = 3 gives "ss_0003".
        std::snprintf(key, sizeof key, "ss_%04d", i);
        // The topics (ss_0008) are the large value, as they are for a real user.
        entries.emplace_back(key, std::string(i == 8 ? 6000 : 300, static_cast<char>('a' + i)));
    }
    auto store = KeyValueStore::open(path);
    EXPECT_TRUE(store.ok());
    EXPECT_TRUE(store.value()->write(entries).ok());
    // With the import marked done, a service opened on this file should report no import pending.
    EXPECT_TRUE(store.value()->importOnce({}).ok());
    return entries;
}

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts files whose names start with "storage.db.damaged-", skipping names containing "-wal", so
// only the main copy is counted.
std::vector<fs::path> damagedCopies(const fs::path& dir) {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("storage.db.damaged-", 0) == 0 &&
            entry.path().filename().string().find("-wal") == std::string::npos)
            copies.push_back(entry.path());
    return copies;
}

// Pairs a damage name, used in the trace, with a function that alters the file in place.
struct Damage {
    const char* name;
    void (*apply)(const fs::path& file);
    // Keys that must come through (the rest may be lost with the damaged part).
    std::vector<std::string> kept;
};

TEST_F(StorageTest, ADamagedFileIsCopiedAsideBeforeAnythingIsWrittenAndWhatCanBeReadIsKept) {
    const std::vector<Damage> cases = {
        {"the last 4 KB overwritten",
         [](const fs::path& file) {
             std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
             // The final 4096 bytes are overwritten with a deterministic pattern, so every run
             // damages the file identically.
             out.seekp(-4096, std::ios::end);
             std::string noise(4096, '\0');
             for (size_t i = 0; i < noise.size(); i++) noise[i] = static_cast<char>((i * 131 + 7) % 251);
             out.write(noise.data(), static_cast<std::streamsize>(noise.size()));
         },
         {}},
        {"a truncated (empty) file", [](const fs::path& file) { fs::resize_file(file, 0); }, {}},
        {"a damaged row",
         [](const fs::path& file) {
             std::string bytes = fileBytes(file);
             // The test finds the key text in the file and overwrites the three bytes just before
             // it, damaging that row while its neighbours stay intact.
             size_t at = bytes.find("ss_0003");
             // Inside the lambda, a failing ASSERT returns only from the lambda.
             ASSERT_NE(at, std::string::npos);
             std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
             out.seekp(static_cast<std::streamoff>(at - 3));
             out.write("\xff\xff\xff", 3);
         },
         {"ss_0001", "ss_0002", "ss_0010", "ss_0015"}},
        {"a header that is not a database's",
         [](const fs::path& file) {
             std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
             // The first 21 bytes, exactly the string's length, are overwritten at the start of
             // the file.
             out.write("not a database at all", 21);
         },
         {}},
    };
    for (const auto& damage : cases) {
        SCOPED_TRACE(damage.name);
        // Each case starts from a fresh folder, so copies from an earlier case are not counted.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        Entries written = writeUsersStore(dbPath());
        damage.apply(dbPath());
        // The damaged bytes are captured before opening, to be compared with the copy.
        const std::string damagedBytes = fileBytes(dbPath());

        auto service = StorageService::open(dbPath());
        ASSERT_TRUE(service.ok()) << service.error().message;
        // No import is offered after recovery, even when nothing could be read, as with the
        // truncated file.
        EXPECT_FALSE(service.value()->importPending());
        service.value().reset();

        // The damaged file, byte for byte, beside the store.
        auto copies = damagedCopies(m_dir);
        // Exactly one copy is made.
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(fileBytes(copies[0]), damagedBytes);
        // The copy's name ends with eight digits, "T", six digits and "Z".
        EXPECT_TRUE(
            std::regex_match(copies[0].filename().string(), std::regex(R"(storage\.db\.damaged-\d{8}T\d{6}Z)")));

        // The fresh store: what could be read, unchanged, and the copy's name for the window to tell.
        auto store = openStore();
        ASSERT_TRUE(store);
        auto all = store->readAll().value();
        std::map<std::string, std::string> found(all.begin(), all.end());
        // The fresh store records the copy's full path under kDamagedCopyKey.
        EXPECT_EQ(found[kDamagedCopyKey], copies[0].string());
        // A key may be lost, but if it is found it must hold exactly the value written.
        for (const auto& [key, value] : written) {
            auto it = found.find(key);
            if (it != found.end()) {
                EXPECT_EQ(it->second, value) << key;  // never a value other than the user's
            }
        }
        // The keys this case names must survive.
        for (const auto& key : damage.kept) EXPECT_EQ(found.count(key), 1u) << key;
    }
}

TEST_F(StorageTest, AWholeFileIsLeftAsItIs) {
    Entries written = writeUsersStore(dbPath());
    auto service = StorageService::open(dbPath());
    ASSERT_TRUE(service.ok());
    service.value().reset();
    EXPECT_TRUE(damagedCopies(m_dir).empty());
    auto store = openStore();
    ASSERT_TRUE(store);
    // Equality with written shows that the contents are unchanged and that no kDamagedCopyKey
    // entry was added. The written keys are already in key order, so readAll's sorting matches
    // them.
    EXPECT_EQ(store->readAll().value(), written);
}

}  // namespace
}  // namespace vantrell
