// The one way the program writes a file it was asked to produce (a report, an export, a settings file, a
// profile): a reader never sees it half written and a failure never loses the old file.
//
// - "-" is standard output, written as it comes.
// - An existing file that is not a regular file (a device, a FIFO, a socket) is written through: it is never
//   replaced or renamed over.
// - Anything else is written into a new unnamed file in the output's folder (in the folder of the target of a
//   symbolic link, which stays) and put in place in one step when complete. The unnamed file has no name to
//   plant a link at or to leave behind when the process is killed; where the file system cannot make one, a
//   file of a unique name is created exclusively, without following links, and removed on failure.
//
// Two writers of one output: each writes its own file, and each puts its complete file in place with one
// rename; the output is always whole, the result of whoever finished last. Commit() is true exactly when this
// writer's complete file was put in place (or, written through, reached its end).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace qav::platform {

class OutputFile {
public:
    enum class Kind { Replace, Through, Stream };

    // Opens the output; see IsOpen() and Error().
    explicit OutputFile(const std::filesystem::path& file);
    ~OutputFile();  // without Commit(): nothing of this writer stays
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    Kind GetKind() const { return kind_; }
    int Descriptor() const { return fd_; }
    // The errno of the last failure.
    int Error() const { return error_; }

    bool Write(std::string_view bytes);
    // For a library that writes only to a named file: a name under which this writer's own unnamed file opens
    // again (truncated). Only for a replaced output; nothing when written through.
    std::optional<std::filesystem::path> ReopenPath() const;

    // Flushes to the disk and puts the file in place; a replaced file's permissions (and, for root, its
    // owner) carry over. False with Error() set when the file is not complete or not in place; the old file
    // then stays.
    bool Commit();

private:
    bool Fail();
    bool Place();

    Kind kind_ = Kind::Replace;
    int fd_ = -1;
    int error_ = 0;
    std::filesystem::path target_;
    std::filesystem::path named_;  // the temporary's name where the file system has no unnamed files
};

// An unnamed scratch file in the system's temporary folder, read and written, gone when closed: for a library
// that needs a named, seekable file while the output is a stream. -1 with errno on failure.
int OpenScratchFile();

// Copies everything of `from` (from its start) to `to`. False with errno on failure.
bool CopyFileContent(int from, int to);

}  // namespace qav::platform
