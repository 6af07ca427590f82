// Private-profile (INI) files: one key of one section read, or written while every other byte of the file
// stays.
//
// The file is a sequence of lines ending in LF or CRLF (both are read alike). "[name]" starts a section; in a
// section, "key=value" gives a key. Section and key names are trimmed of blanks and compare without regard to
// the case of ASCII letters; other characters compare exactly. A line whose first non-blank character is ';'
// is a comment. Only the first section of a name and its first key of a name count. Text is taken as bytes
// (UTF-8 in practice); a UTF-8 byte-order mark at the start of the file is skipped and kept. UTF-16 files are
// not read.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "regular_file.h"

namespace qav::platform {

// The value of `key` in `section`: the text after the first '=' of the key's line, trimmed of blanks and of
// one pair of enclosing quotes (" or '). Nothing when the file cannot be read or the section or key is
// missing.
std::optional<std::string> ReadProfileString(const std::filesystem::path& file, std::string_view section,
                                             std::string_view key);

// The same, telling a missing file or key (Missing) from a file that exists but cannot be read (Failed).
struct ProfileValue {
    ReadStatus status = ReadStatus::Missing;
    std::optional<std::string> value;  // set when status is Ok
};
ProfileValue LookUpProfileString(const std::filesystem::path& file, std::string_view section,
                                 std::string_view key);

// Every key of `section` at once, read and parsed once: for reading many keys of a file in time linear in its
// size. Keys are the names as ReadProfileString matches them (ASCII letters in lower case), values as it
// gives them.
struct ProfileSection {
    ReadStatus status = ReadStatus::Missing;  // of the file; Ok also when the section is missing
    std::map<std::string, std::string> values;

    // The value of `key` as ReadProfileString gives it.
    std::optional<std::string> Find(std::string_view key) const;
};
ProfileSection ReadProfileSection(const std::filesystem::path& file, std::string_view section);

// The text of a profile after setting every key of `entries` in `section`, as WriteProfileString would one
// after another (the keys distinct), in one pass. Nothing when a name or value could not be read back as
// written.
using ProfileEntries = std::vector<std::pair<std::string, std::string>>;
std::optional<std::string> WithProfileStrings(std::string_view text, std::string_view section,
                                              const ProfileEntries& entries);

// Sets `key` of `section` to `value`. An existing key line keeps everything up to its '=' and the blanks
// after it, and its line end; a new key goes after the last non-blank line of its section; a new section goes
// at the end of the file; a missing file is created. New lines take the line end of the file's first line
// (CRLF for a new file or a file without any). The file is replaced in one step (see WriteFileAtomically),
// and writes of the process are serialised, so concurrent writers of different keys do not undo each other.
// False, with the file unchanged, when the file exists but cannot be read, the write fails, or a name or the
// value could not be read back as written: an empty name, a line break in any of the three, ']' in the
// section name, '=' in the key, a key starting with '[' or ';', or a name with leading or trailing blanks.
bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace qav::platform
