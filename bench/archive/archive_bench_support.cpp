/*
 * Shared helpers for the archive benchmarks: finding this executable, the qav510 program whose
 * path is fixed at build time, and an installed sqlite3 shell, and reading an archive file
 * straight through SQLite. ArchiveSchemaSql has EventStore create a fresh archive in a temporary
 * directory, then reads its statements back from sqlite_master. CountRows opens any given file
 * read-only and counts its events table.
 */
#include "archive_bench_support.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "event_archive.h"
#include "event_store.h"

namespace qav::archive {

std::string SelfPath() {
    std::error_code error;
    // With an error_code, read_symlink returns an empty path instead of throwing, so the result is
    // an empty string when /proc cannot be read.
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

std::string Qav510Path() {
    return QAV510_PATH;
}

std::string Sqlite3Shell() {
    // Only these two locations are tried, not PATH, and the first executable one wins.
    for (const char* path : {"/usr/bin/sqlite3", "/usr/local/bin/sqlite3"}) {
        if (access(path, X_OK) == 0) {
            return path;
        }
    }
    return {};
}

std::string ArchiveSchemaSql() {
    QTemporaryDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / kArchiveFileName;
    {
        EventStore store;
        store.Open(file, true);
    }
    sqlite3* db = nullptr;
    std::string sql;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        // Ordering by rowid returns the statements in creation order, and rows with NULL sql, such
        // as automatic indexes, are skipped.
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid", -1, &s,
                           nullptr);
        // If prepare fails, s stays null, the loop never runs and the result is an empty string.
        while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
            sql += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            sql += ";\n";
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return sql;
}

long long CountRows(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    // Stays -1 when the file cannot be opened or has no events table.
    long long rows = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM events", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            rows = sqlite3_column_int64(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

}  // namespace qav::archive
