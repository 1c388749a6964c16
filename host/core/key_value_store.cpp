/*
 * Keeps string keys and values in a SQLite database. open() opens the connection, switches it to
 * write-ahead logging with full sync and creates an entries table and a marks table. Reads run one
 * prepared select per call through lookup. write, erase and importOnce run inside inTransaction,
 * which takes the write lock first and rolls back if the work or the commit fails; each returns
 * only what it actually changed. A row in marks makes importOnce add entries at most once per
 * database.
 */
#include "key_value_store.h"

#include <sqlite3.h>

#include "sqlite_statement.h"

namespace vantrell {
namespace {

// The marks row that records a finished import.
constexpr const char* kImportMark = "imported-web-view-storage";

// A null handle occurs when SQLite could not even allocate the connection.
Error failure(sqlite3* db, const std::string& what) {
    return Error{"storage: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory")};
}

// Runs every statement in sql, so one call can create both tables, and discards any rows.
bool execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The stored value of `key`: {found, value}, or an error.
Result<std::pair<bool, std::string>> lookup(sqlite3* db, Statement& select, const std::string& key) {
    // The reset comes before binding, so one prepared statement serves each key in turn.
    select.reset();
    int step = select.text(1, key).step();
    if (step == SQLITE_ROW) return std::pair<bool, std::string>{true, select.textAt(0)};
    if (step == SQLITE_DONE) return std::pair<bool, std::string>{false, {}};
    return failure(db, "read");
}

}  // namespace

Result<std::unique_ptr<KeyValueStore>> KeyValueStore::open(const std::string& path) {
    sqlite3* db = nullptr;
    int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // sqlite3_open_v2 may return a handle even when it fails; owning it before the check closes it
    // on every path.
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(db));  // closes `db` on every path below
    if (opened != SQLITE_OK) return failure(db, "cannot open " + path);
    sqlite3_busy_timeout(db, 5000);  // another instance on the same folder holds the lock briefly
    sqlite3_extended_result_codes(db, 1);
    // Write-ahead log with a full sync: a commit is on disk when it returns.
    {
        Statement mode(db, "PRAGMA journal_mode=WAL");
        if (!mode.ok() || mode.step() != SQLITE_ROW) return failure(db, "cannot open " + path);
        if (mode.textAt(0) != "wal") return Error{"storage: cannot open " + path + ": no write-ahead log"};
    }
    if (!execute(db, "PRAGMA synchronous=FULL") ||
        !execute(db,
                 "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) "
                 "WITHOUT ROWID;"
                 "CREATE TABLE IF NOT EXISTS marks (name TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;"))
        return failure(db, "cannot open " + path);
    return store;
}

// sqlite3_close_v2 accepts a null handle and waits for unfinalized statements before closing.
KeyValueStore::~KeyValueStore() {
    sqlite3_close_v2(m_db);
}

template <class Work>
auto KeyValueStore::inTransaction(Work work) -> decltype(work()) {
    if (!execute(m_db, "BEGIN IMMEDIATE")) return failure(m_db, "write");
    auto outcome = work();
    if (!outcome) {
        execute(m_db, "ROLLBACK");
        return outcome;
    }
    if (!execute(m_db, "COMMIT")) {
        auto error = failure(m_db, "write");
        execute(m_db, "ROLLBACK");
        return error;
    }
    return outcome;
}

// Missing keys are left out; the output follows input order, and a repeated key appears
// repeatedly.
Result<std::vector<StoredEntry>> KeyValueStore::read(const std::vector<std::string>& keys) {
    Statement select(m_db, "SELECT value FROM entries WHERE key = ?1");
    if (!select.ok()) return failure(m_db, "read");
    std::vector<StoredEntry> found;
    for (const auto& key : keys) {
        auto stored = lookup(m_db, select, key);
        if (!stored) return stored.error();
        if (stored.value().first) found.emplace_back(key, std::move(stored.value().second));
    }
    return found;
}

Result<std::vector<StoredEntry>> KeyValueStore::readAll() {
    Statement select(m_db, "SELECT key, value FROM entries ORDER BY key");
    if (!select.ok()) return failure(m_db, "read");
    std::vector<StoredEntry> found;
    int step;
    while ((step = select.step()) == SQLITE_ROW) found.emplace_back(select.textAt(0), select.textAt(1));
    // A failing step discards the rows read so far.
    if (step != SQLITE_DONE) return failure(m_db, "read");
    return found;
}

// Each lookup sees earlier writes of the same transaction: [("a","1"), ("a","1")] with "a" absent
// yields one changed entry.
Result<std::vector<StoredEntry>> KeyValueStore::write(const std::vector<StoredEntry>& entries) {
    return inTransaction([&]() -> Result<std::vector<StoredEntry>> {
        Statement select(m_db, "SELECT value FROM entries WHERE key = ?1");
        Statement upsert(m_db,
                         "INSERT INTO entries (key, value) VALUES (?1, ?2) "
                         "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
        if (!select.ok() || !upsert.ok()) return failure(m_db, "write");
        std::vector<StoredEntry> changed;
        for (const auto& [key, value] : entries) {
            auto stored = lookup(m_db, select, key);
            if (!stored) return stored.error();
            if (stored.value().first && stored.value().second == value) continue;
            upsert.reset();
            if (!upsert.text(1, key).text(2, value).run()) return failure(m_db, "write");
            changed.emplace_back(key, value);
        }
        return changed;
    });
}

Result<std::vector<std::string>> KeyValueStore::erase(const std::vector<std::string>& keys) {
    return inTransaction([&]() -> Result<std::vector<std::string>> {
        Statement remove(m_db, "DELETE FROM entries WHERE key = ?1");
        if (!remove.ok()) return failure(m_db, "remove");
        std::vector<std::string> removed;
        for (const auto& key : keys) {
            remove.reset();
            if (!remove.text(1, key).run()) return failure(m_db, "remove");
            // A key already absent, or repeated in keys, deletes no row and is not listed again.
            if (sqlite3_changes(m_db) > 0) removed.push_back(key);
        }
        return removed;
    });
}

Result<bool> KeyValueStore::imported() {
    Statement select(m_db, "SELECT 1 FROM marks WHERE name = ?1");
    if (!select.ok()) return failure(m_db, "read");
    int step = select.text(1, kImportMark).step();
    if (step == SQLITE_ROW) return true;
    if (step == SQLITE_DONE) return false;
    return failure(m_db, "read");
}

Result<size_t> KeyValueStore::importOnce(const std::vector<StoredEntry>& entries) {
    // The mark is checked and written in the same transaction, so two instances cannot both
    // import. Existing keys keep their values: three entries, one already stored, add 2.
    return inTransaction([&]() -> Result<size_t> {
        auto done = imported();
        if (!done) return done.error();
        if (done.value()) return size_t{0};
        Statement insert(m_db, "INSERT OR IGNORE INTO entries (key, value) VALUES (?1, ?2)");
        Statement mark(m_db, "INSERT INTO marks (name) VALUES (?1)");
        if (!insert.ok() || !mark.ok()) return failure(m_db, "import");
        size_t added = 0;
        for (const auto& [key, value] : entries) {
            insert.reset();
            if (!insert.text(1, key).text(2, value).run()) return failure(m_db, "import");
            added += static_cast<size_t>(sqlite3_changes(m_db));
        }
        if (!mark.text(1, kImportMark).run()) return failure(m_db, "import");
        return added;
    });
}

}  // namespace vantrell
