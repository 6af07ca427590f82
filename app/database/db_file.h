// Day files on disk: opening one safely for reading, checking its header, its summary for the list of days,
// walking its records, and the two writes of the recorder (a new header, one appended record).
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "db_format.h"
#include "large_buffer.h"

namespace qav::database {

// A day file opened for reading only, while the recorder may go on writing it. Only a regular file opens,
// so a pipe or a device put in the folder can neither block the program nor feed it endless bytes; a file
// above kMaxFileSize is refused too (a day at one record a second takes about 20 MB).
class DbFile {
public:
    static constexpr int64_t kMaxFileSize = int64_t{1} << 30;

    explicit DbFile(const std::filesystem::path& path);
    ~DbFile();
    DbFile(const DbFile&) = delete;
    DbFile& operator=(const DbFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The size now; -1 when unknown.
    int64_t Size() const;
    // Reads up to `into.size()` bytes at `offset`; the number read (short at the end of the file), -1 on
    // error.
    int64_t ReadAt(int64_t offset, std::span<uint8_t> into) const;

private:
    int fd_ = -1;
};

// The verdict on an open file's header; DB_TOO_SHORT also when the header cannot be read.
DbVerdict CheckDbHeader(const DbFile& file);

// A day as the list of days shows it: the header date and the time of the first record ("00:00:00" without
// records), both as texts.
struct DbSummary {
    QString date;
    QString time;
};
std::optional<DbSummary> ReadDbSummary(const DbFile& file);

// Walks the whole records of a valid file, as many as the file held when the reader was made; records
// appended later are not seen. A file cut short while it is read ends the walk at its last whole record.
// A foreign header's sizes are honoured for the record length, but only 40 flags and 55 values are taken
// from each record and nothing is allocated by them.
class DbRecordReader {
public:
    // At most this many records are walked, far more than a day can hold at one record a second.
    static constexpr int64_t kMaxRecords = 4 * 86400;

    // `file` must be open and valid (CheckDbHeader).
    explicit DbRecordReader(const DbFile& file);

    DbDate Date() const { return date_; }
    int64_t Count() const { return count_; }
    // The next record; false at the end.
    bool Next(_tagSTRUCT_DATA& record);

private:
    bool Fetch(int64_t offset, std::span<uint8_t> into);

    const DbFile& file_;
    DbDate date_;
    RecordLayout layout_;
    int64_t count_ = 0;
    int64_t index_ = 0;
    // A window of the file, so that a day is read in a few hundred reads rather than one per field.
    std::vector<uint8_t> buffer_;
    int64_t bufferOffset_ = 0;
    int64_t bufferFill_ = 0;
};

// The records of a loaded day, in file order.
using DbRecords = std::vector<_tagSTRUCT_DATA, LargeBufferAllocator<_tagSTRUCT_DATA>>;

// What loading a day gives: the file could not be opened (nothing to say), or the verdict and, for a valid
// file, its date and records.
struct DbLoad {
    bool opened = false;
    DbVerdict verdict = DB_TOO_SHORT;
    DbDate date;
    DbRecords records;
};
DbLoad ReadDbFile(const std::filesystem::path& path);

// Writes the header of `date` at offset 0 of the open descriptor: 48 on success, 0 when a write fails or
// falls short.
int WriteDbHeader(int fd, const DbDate& date);

// Appends one record after the last whole record of the open descriptor's file, as its size says now: a
// record whose write failed earlier leaves no hole and no half record that would later read as one. A write
// that fails or falls short is cut off again; false then.
bool AppendDbRecord(int fd, const _tagSTRUCT_DATA& record);

}  // namespace qav::database
