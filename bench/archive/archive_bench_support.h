// What the archive's benchmarks share: the relay their events name, the programs they run beside the
// archive, and looks into a database file.
#pragma once

#include <filesystem>
#include <string>

#include "event_record.h"

namespace qav::archive {

inline const RelayTag kBenchRelay{QStringLiteral("127.0.0.1:5020"), 1, 15};

// This benchmark's own executable, the qav510 built with it, and the sqlite3 shell (empty when not
// installed).
std::string SelfPath();
std::string Qav510Path();
std::string Sqlite3Shell();

// The archive's CREATE statements as the archive itself makes them, ';' after each.
std::string ArchiveSchemaSql();
// Rows of the events table; -1 when the file cannot be read.
long long CountRows(const std::filesystem::path& file);

}  // namespace qav::archive
