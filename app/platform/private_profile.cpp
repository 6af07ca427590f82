// Reading and editing private-profile files line by line, on byte offsets, so that untouched bytes stay as
// they are.
#include "private_profile.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "atomic_file.h"

namespace qav::platform {
namespace {

// Trim strips these. Because '\r' is among them, a stray CR left at the end of a line is also
// dropped from names and values, not only the one ForEachLine cuts off before LF.
constexpr std::string_view kBlanks = " \t\r";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Returns an empty view when the text is all blanks. For example, "  a b\t" gives "a b".
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // find_last_not_of cannot return npos here, because some character at or after `first` is not
    // a blank.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Only A–Z are folded. Bytes of UTF-8 sequences pass through unchanged, so non-ASCII letters
// compare exactly.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folding keeps every byte in place, so names of unequal length never match, and the length test
// can decide first.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// Offsets into the whole text, with begin <= end <= next. next == end only for a last line that
// has no line end. For example, "ab\r\ncd" gives {0,2,4} and {4,6,6}.
struct Line {
    std::size_t begin;  // first byte of the line
    std::size_t end;    // just past its text, where its line end starts
    std::size_t next;   // first byte of the next line
};

// Calls `visit` with each line in turn until it returns false; no list of lines is built, so that a file of
// millions of blank lines costs no more than its bytes.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
    // Starting past the mark keeps it out of the first line's body, so a "[name]" at the very
    // start is still seen as a header.
    std::size_t pos = text.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
    // Empty text yields no lines. Text ending in LF yields no empty line after it.
    while (pos < text.size()) {
        // The `lf > pos` test keeps an empty line's end from looking at the byte before it. That
        // byte belongs to the previous line, or lies before the text when pos is 0.
        const std::size_t lf = text.find('\n', pos);
        const Line line = lf == std::string_view::npos
                              ? Line{pos, text.size(), text.size()}
                              : Line{pos, (lf > pos && text[lf - 1] == '\r') ? lf - 1 : lf, lf + 1};
        if (!visit(line)) {
            return;
        }
        pos = line.next;
    }
}

// Profile needs lines by index, so this keeps every Line that ForEachLine yields.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    ForEachLine(text, [&lines](const Line& line) {
        lines.push_back(line);
        return true;
    });
    return lines;
}

// The section name when the line starts a section: the text between '[' and the first ']' (or the line end).
std::optional<std::string_view> SectionName(std::string_view body) {
    body = Trim(body);
    if (!body.starts_with('[')) {
        return std::nullopt;
    }
    body.remove_prefix(1);
    return Trim(body.substr(0, body.find(']')));
}

// The key name when the line holds a key.
std::optional<std::string_view> KeyName(std::string_view body) {
    body = Trim(body);
    const std::size_t equals = body.find('=');
    if (body.starts_with(';') || equals == std::string_view::npos || Trim(body.substr(0, equals)).empty()) {
        return std::nullopt;
    }
    return Trim(body.substr(0, equals));
}

// Only called on key lines, so find('=') finds an '=' there. For example, `k = "a b" ` gives a b.
// `k='x"` stays as is, and a lone `"` is kept because it is shorter than two.
std::string Value(std::string_view body) {
    std::string_view value = Trim(body.substr(body.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

// The form in which SectionLines and ProfileSection store key names, so every lookup must pass
// through it too.
std::string LowerName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        c = AsciiLower(c);
    }
    return lower;
}

// Line indices into Profile's lines.
struct Location {
    std::optional<std::size_t> header;  // line of the section's name
    std::size_t lastFilled = 0;         // last non-blank line of the section (the header when it is empty)
    std::optional<std::size_t> key;     // line of the key
};

// Holds views into the text it was built on, so that text must outlive the Profile. WithValue
// copies it before editing.
class Profile {
public:
    explicit Profile(std::string_view text) : text_(text), lines_(SplitLines(text)) {}

    std::string_view Body(std::size_t line) const {
        return text_.substr(lines_[line].begin, lines_[line].end - lines_[line].begin);
    }
    const Line& At(std::size_t line) const { return lines_[line]; }

    // Lines before the first matching header are skipped, so keys outside the section are never
    // taken. The first header after the match ends the search, so later sections of the same name
    // are ignored. lastFilled keeps moving after the key is found, so it ends on the section's
    // last non-blank line, comments included.
    Location Find(std::string_view section, std::string_view key) const {
        Location found;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const std::string_view body = Body(i);
            if (const auto name = SectionName(body)) {
                if (found.header) {
                    break;
                }
                if (SameName(*name, section)) {
                    found.header = i;
                    found.lastFilled = i;
                }
                continue;
            }
            if (!found.header) {
                continue;
            }
            if (!Trim(body).empty()) {
                found.lastFilled = i;
            }
            // `!found.key` keeps the first line of a key name, as ScanSection's try_emplace does.
            if (const auto name = KeyName(body); !found.key && name && SameName(*name, key)) {
                found.key = i;
            }
        }
        return found;
    }

    // The line end new lines get: the one of the first line, CRLF when there is none.
    std::string_view NewLineEnd() const {
        // Only the last line can lack a line end. The first line with one is therefore the first
        // line, unless the file is a single unterminated line.
        for (const Line& line : lines_) {
            if (line.next > line.end) {
                return text_.substr(line.end, line.next - line.end);
            }
        }
        return "\r\n";
    }

    // There are three cases: the key exists and only its value bytes change; the section exists
    // and a line is inserted after its last non-blank line; or the section and entry are appended
    // at the end.
    std::string WithValue(std::string_view section, std::string_view key, std::string_view value) const {
        const Location found = Find(section, key);
        const std::string_view lineEnd = NewLineEnd();
        std::string text(text_);
        if (found.key) {
            const Line& line = At(*found.key);
            // For example, in "[A]\nk = 1\n" the key line starts at 4 and "k = " is 4 bytes, so
            // bytes [8,9) become the new value and "\n" stays.
            const std::size_t keep = line.begin + ValueStart(*found.key).size();
            return text.replace(keep, line.end - keep, value);
        }
        const std::string entry = std::string(key) + "=" + std::string(value) + std::string(lineEnd);
        if (found.header) {
            const Line& line = At(found.lastFilled);
            // An unterminated last line gets a line end first, so the entry does not join it. For
            // example, "[A]\nx=1" with k=v becomes "[A]\nx=1\nk=v\n".
            const std::string unterminated = line.next == line.end ? std::string(lineEnd) : std::string();
            // Inserting at lastFilled.next leaves the blank lines that close the section after the
            // new key, before the next header.
            return text.insert(line.next, unterminated + entry);
        }
        // An empty file has no lines, so it gets no leading line end and becomes "[S]\r\nk=v\r\n".
        const bool unterminated = !lines_.empty() && lines_.back().next == lines_.back().end;
        if (unterminated) {
            text += lineEnd;
        }
        return text + "[" + std::string(section) + "]" + std::string(lineEnd) + entry;
    }

private:
    // A key line up to its value: everything to its '=' and the blanks after it.
    std::string_view ValueStart(std::size_t line) const {
        const std::string_view body = Body(line);
        const std::size_t valueAt = body.find_first_not_of(" \t", body.find('=') + 1);
        return body.substr(0, valueAt == std::string_view::npos ? body.size() : valueAt);
    }

    std::string_view text_;
    std::vector<Line> lines_;
};

// The first section of a name, and the first line of each of its keys (by LowerName), in one pass.
struct SectionLines {
    std::optional<Line> header;
    Line lastFilled{};  // last non-blank line of the section (the header when it is empty)
    std::unordered_map<std::string, Line> keys;
};

// Same rules as Profile::Find: the first section of the name only, and the first line of each key.
// It stops at the following header without reading the rest of the file.
SectionLines ScanSection(std::string_view text, std::string_view section) {
    SectionLines found;
    ForEachLine(text, [&](const Line& line) {
        const std::string_view body = text.substr(line.begin, line.end - line.begin);
        if (const auto name = SectionName(body)) {
            if (found.header) {
                return false;
            }
            if (SameName(*name, section)) {
                found.header = line;
                found.lastFilled = line;
            }
            return true;
        }
        if (found.header) {
            if (!Trim(body).empty()) {
                found.lastFilled = line;
            }
            if (const auto name = KeyName(body)) {
                found.keys.try_emplace(LowerName(*name), line);
            }
        }
        return true;
    });
    return found;
}

// Every entry set in one pass, as Profile::WithValue would one after another.
std::string WithValues(std::string_view text, std::string_view section, const ProfileEntries& entries) {
    const SectionLines found = ScanSection(text, section);
    // Only the first line decides the line end. With no '\n', npos + 1 is 0, the Profile is empty,
    // and the result is CRLF, as Profile::NewLineEnd gives for such a file.
    const std::string_view lineEnd = Profile(text.substr(0, text.find('\n') + 1)).NewLineEnd();
    // The views point into `entries`, which outlives this call.
    std::map<std::size_t, std::pair<std::size_t, std::string_view>> replaced;  // line start: (end, value)
    std::string added;
    for (const auto& [key, value] : entries) {
        const auto line = found.keys.find(LowerName(key));
        if (line == found.keys.end()) {
            added += key + "=" + value + std::string(lineEnd);
            continue;
        }
        const Line& at = line->second;
        const std::string_view body = text.substr(at.begin, at.end - at.begin);
        const std::size_t valueAt = body.find_first_not_of(" \t", body.find('=') + 1);
        replaced[at.begin + (valueAt == std::string_view::npos ? body.size() : valueAt)] = {at.end, value};
    }
    std::string result;
    result.reserve(text.size() + added.size() + section.size() + 8);
    std::size_t copied = 0;
    // For example, in "[A]\nk=1\nj=22\n" setting k=5 and j=7 gives {6:(7,"5"), 10:(12,"7")}. That
    // copies [0,6)+"5", then [7,10)+"7", then [12,end), giving "[A]\nk=5\nj=7\n".
    for (const auto& [keep, line] : replaced) {
        result.append(text.substr(copied, keep - copied)).append(line.second);
        copied = line.first;
    }
    if (added.empty()) {
        return result.append(text.substr(copied));
    }
    if (found.header) {
        const Line& last = found.lastFilled;
        result.append(text.substr(copied, last.next - copied));
        return result.append(last.next == last.end ? lineEnd : std::string_view())
            .append(added)
            .append(text.substr(last.next));
    }
    result.append(text.substr(copied));
    // A file that holds only the mark counts as empty here and gets no line end before the header,
    // as in Profile::WithValue, which sees no lines.
    const std::size_t firstByte = text.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
    if (text.size() > firstByte && text.back() != '\n') {
        result.append(lineEnd);
    }
    return result.append("[").append(section).append("]").append(lineEnd).append(added);
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool ReadsBackAsItself(std::string_view name) {
    return !name.empty() && !HasLineBreak(name) && Trim(name) == name;
}

// Each test refuses text that would parse back differently. '=' in a key would split it early. A
// leading ';' or '[' would make a comment or a header. ']' would cut the section name short. A
// line break would start a new line.
bool Writable(std::string_view section, std::string_view key, std::string_view value) {
    return ReadsBackAsItself(section) && section.find(']') == std::string_view::npos &&
           ReadsBackAsItself(key) && key.find('=') == std::string_view::npos && !key.starts_with('[') &&
           !key.starts_with(';') && !HasLineBreak(value);
}

// Far beyond any profile the program writes; a larger file is not taken for one.
constexpr std::size_t kProfileSizeLimit = std::size_t{4} << 20;

// A function-local static is initialised once, even when first used from several threads. It
// orders writers only within this process.
std::mutex& WriteMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

std::optional<std::string> ReadProfileString(const std::filesystem::path& file, std::string_view section,
                                             std::string_view key) {
    return LookUpProfileString(file, section, key).value;
}

// A missing file, section or key all give Missing. A file larger than the limit gives Failed.
ProfileValue LookUpProfileString(const std::filesystem::path& file, std::string_view section,
                                 std::string_view key) {
    const FileText fileText = ReadWholeFile(file, kProfileSizeLimit);
    if (fileText.status != ReadStatus::Ok) {
        return {fileText.status, std::nullopt};
    }
    const Profile profile(fileText.content);
    const Location found = profile.Find(section, key);
    if (!found.key) {
        return {ReadStatus::Missing, std::nullopt};
    }
    return {ReadStatus::Ok, Value(profile.Body(*found.key))};
}

// Trimmed and lower-cased the same way ScanSection stored the names, so " PORT " finds "port".
std::optional<std::string> ProfileSection::Find(std::string_view key) const {
    const auto found = values.find(LowerName(Trim(key)));
    return found == values.end() ? std::nullopt : std::optional(found->second);
}

// A missing section leaves `values` empty with status Ok.
ProfileSection ReadProfileSection(const std::filesystem::path& file, std::string_view section) {
    const FileText fileText = ReadWholeFile(file, kProfileSizeLimit);
    ProfileSection result{fileText.status, {}};
    if (fileText.status != ReadStatus::Ok) {
        return result;
    }
    const std::string_view text = fileText.content;
    for (const auto& [key, line] : ScanSection(text, section).keys) {
        result.values.emplace(key, Value(text.substr(line.begin, line.end - line.begin)));
    }
    return result;
}

std::optional<std::string> WithProfileStrings(std::string_view text, std::string_view section,
                                              const ProfileEntries& entries) {
    // All entries are checked before any text is built, so a refused entry yields nothing rather
    // than a partial result.
    for (const auto& [key, value] : entries) {
        if (!Writable(section, key, value)) {
            return std::nullopt;
        }
    }
    return WithValues(text, section, entries);
}

bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value) {
    if (!Writable(section, key, value)) {
        return false;
    }
    // Held across both the read and the write. Without it, two threads could each read the old
    // text and the later write would drop the other's key.
    const std::lock_guard lock(WriteMutex());
    // A missing file reads as Missing with empty content, so the Profile is empty and the section
    // and key are appended to nothing.
    const FileText current = ReadWholeFile(file, kProfileSizeLimit);
    if (current.status == ReadStatus::Failed) {
        return false;
    }
    return WriteFileAtomically(file, Profile(current.content).WithValue(section, key, value));
}

}  // namespace qav::platform
