// The SQLite side of the comparisons: a database file opened with the same durability as ours (rollback
// journal, every commit synced), and statements whose failure stops the benchmark instead of timing
// nothing.
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace zbench {

inline void Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "sqlite3_exec failed";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

// DELETE journal and synchronous=FULL, as our journaled database flushed at each commit.
inline sqlite3* OpenDurable(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("sqlite3_open failed: " + path);
    }
    Exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;");
    return db;
}

struct Statement {
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // One step to its end, then reset.
    void Run() {
        if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(stmt)));
        sqlite3_reset(stmt);
    }
    sqlite3_stmt* stmt = nullptr;
};

}  // namespace zbench
