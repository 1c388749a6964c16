#include "store_repair.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace vantrell {
namespace {

namespace fs = std::filesystem;

// More rows than any store holds; a damaged tree that loops ends here.
constexpr size_t kMaxRows = 1'000'000;

// A connection that reads the file as it is: no creation, no writes, no checkpoint when it closes.
class ReadOnlyConnection {
public:
    explicit ReadOnlyConnection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        m_ok = sqlite3_exec(m_db, "PRAGMA query_only=1", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ReadOnlyConnection() { sqlite3_close_v2(m_db); }
    ReadOnlyConnection(const ReadOnlyConnection&) = delete;
    ReadOnlyConnection& operator=(const ReadOnlyConnection&) = delete;

    bool ok() const { return m_ok; }
    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    bool m_ok = false;
};

class Query {
public:
    Query(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Query() { sqlite3_finalize(m_statement); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    bool ok() const { return m_statement != nullptr; }
    void bind(const std::string& text) {
        sqlite3_reset(m_statement);
        sqlite3_bind_text(m_statement, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(m_statement); }
    std::string text(int column) {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        int size = sqlite3_column_bytes(m_statement, column);
        return data ? std::string(data, static_cast<size_t>(size)) : std::string();
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// SQLite's own check of the file's structure.
bool passesCheck(sqlite3* db) {
    Query check(db, "PRAGMA quick_check");
    if (!check.ok() || check.step() != SQLITE_ROW) return false;
    return check.text(0) == "ok";
}

// Reads entries one key after the other in one direction, from `from` (exclusive; none: from the
// end), up to `until` (exclusive; none: to the end); a row that cannot be read is stepped over when
// its key can still be read. Gives whether the read got through without an error.
bool readDirection(sqlite3* db, bool forward, std::optional<std::string> from, const std::optional<std::string>& until,
                   Salvage& salvage) {
    const char* order = forward ? "ASC" : "DESC";
    const char* after = forward ? ">" : "<";
    std::string bounded =
        std::string("SELECT key, value FROM entries WHERE key ") + after + " ?1 ORDER BY key " + order + " LIMIT 1";
    std::string open = std::string("SELECT key, value FROM entries ORDER BY key ") + order + " LIMIT 1";
    std::string boundedKey =
        std::string("SELECT key FROM entries WHERE key ") + after + " ?1 ORDER BY key " + order + " LIMIT 1";
    std::string openKey = std::string("SELECT key FROM entries ORDER BY key ") + order + " LIMIT 1";
    Query next(db, bounded.c_str()), first(db, open.c_str()), nextKey(db, boundedKey.c_str()),
        firstKey(db, openKey.c_str());
    if (!next.ok() || !first.ok() || !nextKey.ok() || !firstKey.ok()) return false;
    bool whole = true;
    for (size_t row = 0; row < kMaxRows; row++) {
        Query& entry = from ? next : first;
        if (from) entry.bind(*from);
        int step = entry.step();
        if (step == SQLITE_DONE) return whole;
        if (step == SQLITE_ROW) {
            std::string key = entry.text(0);
            if (until && (forward ? key >= *until : key <= *until)) return whole;
            salvage.entries.emplace_back(key, entry.text(1));
            from = std::move(key);
            continue;
        }
        whole = false;
        Query& keyOnly = from ? nextKey : firstKey;
        if (from) keyOnly.bind(*from);
        if (keyOnly.step() != SQLITE_ROW) return false;
        from = keyOnly.text(0);
        if (until && (forward ? *from >= *until : *from <= *until)) return false;
        salvage.unreadable++;
    }
    return false;
}

// Reads every entry it can: from the first key on, and when that stops at a damaged part of the
// file, from the last key back to where the first read stopped. Gives whether every row was read.
bool readEntries(sqlite3* db, Salvage& salvage) {
    if (readDirection(db, true, std::nullopt, std::nullopt, salvage)) return true;
    std::optional<std::string> stop;
    if (!salvage.entries.empty()) stop = salvage.entries.back().first;
    readDirection(db, false, std::nullopt, stop, salvage);
    return false;
}

std::string utcStamp(std::time_t now) {
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

}  // namespace

Result<std::optional<Salvage>> salvageDamagedStore(const std::string& path, std::time_t now) {
    std::error_code error;
    if (!fs::exists(path, error)) return std::optional<Salvage>{};
    Salvage salvage;
    bool whole = false;
    auto size = fs::file_size(path, error);
    if (!error && size > 0) {
        ReadOnlyConnection connection(path);
        if (connection.ok()) {
            bool checked = passesCheck(connection.get());
            bool read = readEntries(connection.get(), salvage);
            whole = checked && read;
        }
    }
    if (whole) return std::optional<Salvage>{};

    // Copied aside before anything is written; removed only once the copy is complete.
    std::string copy = path + ".damaged-" + utcStamp(now);
    for (int attempt = 2; fs::exists(copy, error); attempt++)
        copy = path + ".damaged-" + utcStamp(now) + "-" + std::to_string(attempt);
    if (!fs::copy_file(path, copy, error))
        return Error{"storage: cannot copy the damaged " + path + " aside: " + error.message()};
    if (fs::exists(path + "-wal", error) && !fs::copy_file(path + "-wal", copy + "-wal", error))
        return Error{"storage: cannot copy the damaged " + path + "-wal aside: " + error.message()};
    for (const char* suffix : {"-wal", "-shm", ""}) {
        fs::remove(path + suffix, error);
        if (error) return Error{"storage: cannot remove the damaged " + path + suffix + ": " + error.message()};
    }
    salvage.copyPath = copy;
    return std::optional<Salvage>{std::move(salvage)};
}

}  // namespace vantrell
