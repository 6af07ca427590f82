/*
 * Reads and writes day files through a plain descriptor with positioned I/O. DbFile opens the file
 * and reads at offsets; CheckDbHeader, ReadDbSummary and DbRecordReader build on it, and
 * ReadDbFile chains the open, the header check and the reader to load a whole day. DbRecordReader
 * reads records in order through a 64 KiB window, so most records cost no system call.
 * WriteDbHeader and AppendDbRecord write the recorder's own fixed record format.
 */
#include "db_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "regular_file.h"

namespace qav::database {

namespace {

constexpr int64_t kWindowBytes = 64 * 1024;

// Retries on EINTR and stops at end of file. Gives the bytes read, and -1 only for an error before
// any byte: an error after 100 bytes gives 100.
int64_t ReadFully(int fd, int64_t offset, std::span<uint8_t> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t got =
            ::pread(fd, into.data() + done, into.size() - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<int64_t>(done);
}

// A write of zero bytes counts as failure, so the loop cannot spin.
bool WriteFully(int fd, int64_t offset, std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

int64_t SizeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

std::optional<DbHeaderBytes> ReadHeader(const DbFile& file) {
    DbHeaderBytes header{};
    // A file shorter than the header, an empty one included, gives nothing.
    if (file.ReadAt(0, header) != kHeaderSize) {
        return std::nullopt;
    }
    return header;
}

}  // namespace

DbFile::DbFile(const std::filesystem::path& path)
    : fd_(platform::OpenRegularFile(path, static_cast<std::size_t>(kMaxFileSize))) {}

DbFile::~DbFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int64_t DbFile::Size() const {
    return fd_ >= 0 ? SizeOf(fd_) : -1;
}

int64_t DbFile::ReadAt(int64_t offset, std::span<uint8_t> into) const {
    return fd_ >= 0 ? ReadFully(fd_, offset, into) : -1;
}

DbVerdict CheckDbHeader(const DbFile& file) {
    uint8_t start[8] = {};
    const int64_t size = file.Size();
    // The first 8 bytes and the size are all CheckHeaderBytes gets to judge.
    if (size < kHeaderSize || file.ReadAt(0, start) != 8) {
        return DB_TOO_SHORT;
    }
    return CheckHeaderBytes(start, size);
}

std::optional<DbSummary> ReadDbSummary(const DbFile& file) {
    const std::optional<DbHeaderBytes> header = ReadHeader(file);
    if (!header) {
        return std::nullopt;
    }
    uint8_t time[kTimeBytes] = {};
    file.ReadAt(kHeaderSize, time);  // a file without records leaves the zeros: "00:00:00"
    _tagSTRUCT_DATA first;
    // Only the time bytes are decoded; the flags and values stay empty.
    DecodeDbRecord(time, {}, {}, first);
    return DbSummary{DateText(HeaderDate(*header)),
                     TimeText(first.stTime.wHour, first.stTime.wMinute, first.stTime.wSecond)};
}

DbRecordReader::DbRecordReader(const DbFile& file) : file_(file) {
    const std::optional<DbHeaderBytes> header = ReadHeader(file);
    if (!header) {
        return;
    }
    date_ = HeaderDate(*header);
    layout_ = HeaderLayout(*header);
    // Only whole records fitting in the file's size are counted, capped at kMaxRecords. Without a
    // readable header the reader keeps its initial state.
    count_ = std::min(WholeRecords(file.Size(), layout_), kMaxRecords);
}

bool DbRecordReader::Fetch(int64_t offset, std::span<uint8_t> into) {
    if (into.empty()) {
        return true;
    }
    const auto want = static_cast<int64_t>(into.size());
    // Refills whenever the wanted range is not wholly inside the window, reading at least 64 KiB
    // from offset so the records that follow come from memory; with 200-byte records one fill
    // serves 327 whole records.
    if (offset < bufferOffset_ || offset + want > bufferOffset_ + bufferFill_) {
        buffer_.resize(static_cast<std::size_t>(std::max(kWindowBytes, want)));
        bufferOffset_ = offset;
        // A read error counts as nothing read, so the check below fails.
        bufferFill_ = std::max<int64_t>(file_.ReadAt(offset, buffer_), 0);
        if (bufferFill_ < want) {
            return false;
        }
    }
    std::copy_n(buffer_.begin() + (offset - bufferOffset_), into.size(), into.begin());
    return true;
}

bool DbRecordReader::Next(_tagSTRUCT_DATA& record) {
    if (index_ >= count_) {
        return false;
    }
    // Only the parts this program knows are read; the rest of a longer foreign record is skipped.
    const int64_t start = kHeaderSize + index_ * static_cast<int64_t>(layout_.Length());
    uint8_t time[kTimeBytes];
    uint8_t flags[kFlagBytes];
    uint8_t values[kValueBytes];
    // Flags and values are capped at the sizes this program knows; the values are read after the
    // whole flag field the header declares, skipping any longer flags.
    const auto flagCount = static_cast<std::size_t>(std::min<uint64_t>(layout_.flagBytes, kFlagBytes));
    const auto valueCount = static_cast<std::size_t>(std::min<uint64_t>(layout_.valueBytes, kValueBytes));
    const int64_t valuesAt = start + kTimeBytes + static_cast<int64_t>(layout_.flagBytes);
    if (!Fetch(start, time) || !Fetch(start + kTimeBytes, {flags, flagCount}) ||
        !Fetch(valuesAt, {values, valueCount})) {
        count_ = index_;  // cut short while we read: the whole records before stay
        return false;
    }
    DecodeDbRecord(time, {flags, flagCount}, {values, valueCount}, record);
    ++index_;
    return true;
}

DbLoad ReadDbFile(const std::filesystem::path& path) {
    DbLoad load;
    const DbFile file(path);
    if (!file.IsOpen()) {
        return load;
    }
    load.opened = true;
    load.verdict = CheckDbHeader(file);
    if (load.verdict != DB_VALID) {
        return load;
    }
    DbRecordReader reader(file);
    load.date = reader.Date();
    load.records.reserve(static_cast<std::size_t>(reader.Count()));
    _tagSTRUCT_DATA record;
    while (reader.Next(record)) {
        load.records.push_back(record);
    }
    return load;
}

int WriteDbHeader(int fd, const DbDate& date) {
    const DbHeaderBytes header = EncodeDbHeader(date);
    // Gives the header's size on success, 0 when it could not be written.
    return WriteFully(fd, 0, header) ? kHeaderSize : 0;
}

bool AppendDbRecord(int fd, const _tagSTRUCT_DATA& record) {
    const int64_t size = SizeOf(fd);
    if (size < kHeaderSize) {
        return false;
    }
    // The fixed record length, whatever the header says: the recorder only appends to files of its format.
    const int64_t at = kHeaderSize + (size - kHeaderSize) / kRecordSize * kRecordSize;
    const DbRecordBytes bytes = EncodeDbRecord(record);
    if (WriteFully(fd, at, bytes)) {
        return true;
    }
    // A tail that cannot be cut is shorter than a record: no reader takes it, and the next append overwrites
    // it.
    [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(at));
    return false;
}

}  // namespace qav::database
