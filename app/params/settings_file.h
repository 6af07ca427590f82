// Settings files (*.qav510): one set of parameter values in a private-profile file, section "QAV510config",
// one key a register ("150=100"), register values in decimal (tenths for the tenths rows).
#pragma once

#include <QDate>
#include <QString>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parameter_set.h"
#include "prompt.h"
#include "regular_file.h"

namespace qav::params {

inline constexpr std::string_view kSettingsFileSection = "QAV510config";

// The name a save proposes: "%.4d%.2d%.2d" of the date (20240305).
QString ProposedFileName(const QDate& date);

// Writes every row's register value, in catalogue order, keeping the file's other lines. A row written clears
// its not-saved mark (it is still not in the relay); a failed write asks cancel / try again / continue. False
// when the operator cancelled.
bool SaveSettingsFile(ParameterSet& set, const std::filesystem::path& file, platform::Prompt& prompt);

// The text of a settings file holding every row's register value, in catalogue order, with the other lines
// of `existing` (the file's old text) kept: what SaveSettingsFile leaves, made in one pass for writing in one
// step.
std::optional<std::string> SettingsFileText(const ParameterSet& set, std::string_view existing);

// A key whose text is not a whole number in register units.
struct BadValue {
    int32_t reg;
    std::string text;  // as found, trimmed

    bool operator==(const BadValue&) const = default;
};

// What a settings file holds for the 97 registers.
struct SettingsFileContent {
    platform::ReadStatus status = platform::ReadStatus::Missing;  // of the file itself
    std::map<int32_t, int32_t> values;                            // keys holding a whole number
    std::vector<BadValue> bad;                                    // keys holding anything else
    bool anyKey = false;  // at least one of the 97 keys, an empty one too

    // A file that can be read and holds at least one parameter.
    bool IsSettingsFile() const { return status == platform::ReadStatus::Ok && anyKey; }
    // The action rows (221, 242) the file sets to anything but 0.
    std::vector<int32_t> Actions() const;
};

SettingsFileContent ReadSettingsFile(const ParameterCatalogue& catalogue, const std::filesystem::path& file);

enum class LoadStatus { Loaded, Unreadable, NotSettingsFile };

struct LoadOutcome {
    LoadStatus status = LoadStatus::Loaded;
    std::vector<BadValue> bad;            // rows left at their values
    std::vector<int32_t> actions;         // action rows the file set to 1, left as they were
    std::optional<int32_t> fileFirmware;  // the file's firmware version (230) when it differs from the set's
};

// Loads the file's editable rows into the set. A row whose text is not a whole number keeps its value and is
// reported; a read-only row (217-220, 230) is never loaded nor marked; an action row set to 1 by the file is
// loaded (and armed) only with `takeActions`. A row is marked not in the relay when its value differs from
// the value shown before; a missing or empty key keeps the row as it is. A file that cannot be read, or holds
// none of the keys, loads nothing.
LoadOutcome LoadSettingsFile(ParameterSet& set, const std::filesystem::path& file, bool takeActions = false);

// "[ 157 адрес ] Imax protec : Разрешение работы защиты = "two"" (the text cut and its control characters
// shown as '?').
QString BadValueText(const ParameterSet& set, const BadValue& bad);
// The file's firmware version differs from the relay's (or the one the editor was opened with).
QString FirmwareDiffersText(int32_t fileFirmware, int32_t firmware);
QString UnreadableFileText(const QString& file);
QString NotSettingsFileText(const QString& file);
// The editor's one message after a load: the success text when everything was loaded, else the rows that
// were not; the firmware difference in either case.
QString LoadResultText(const ParameterSet& set, const LoadOutcome& outcome, const QString& file);

// What closing the editor asks, or nothing: about changes neither written nor saved, or about changes not
// written to the relay (saved to a file or loaded from one).
QString CloseQuestion(const ParameterSet& set);

// "Ошибка сохранения параметра 'адрес:%d'\r\n\"%s\"" with cancel / try again / continue, as a failed write
// to the relay asks too.
platform::PromptRequest SaveFailureBox(const ParameterSet& set, int32_t reg);

}  // namespace qav::params
