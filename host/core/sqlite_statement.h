// A prepared SQLite statement with its bindings and column reads, finalized when it goes out of
// scope. Used by the stores' worker threads; one statement belongs to one thread at a time.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace vantrell {

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) m_statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_statement != nullptr; }
    Statement& text(int index, const std::string& value) {
        m_bound = m_bound && sqlite3_bind_text(m_statement, index, value.data(), static_cast<int>(value.size()),
                                               SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    Statement& integer(int index, int64_t value) {
        m_bound = m_bound && sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code (also when a bind failed).
    int step() { return m_bound ? sqlite3_step(m_statement) : SQLITE_MISUSE; }
    bool run() { return step() == SQLITE_DONE; }
    void reset() {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        m_bound = true;
    }
    std::string textAt(int column) {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        int size = sqlite3_column_bytes(m_statement, column);
        return data ? std::string(data, static_cast<size_t>(size)) : std::string();
    }
    int64_t integerAt(int column) { return sqlite3_column_int64(m_statement, column); }
    bool isNull(int column) { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

private:
    sqlite3_stmt* m_statement = nullptr;
    bool m_bound = true;
};

}  // namespace vantrell
