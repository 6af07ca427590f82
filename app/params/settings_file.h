// Settings files (*.qav510): one set of parameter values in a private-profile file, section "QAV510config",
// one key a register ("150=100"), register values in decimal (tenths for the tenths rows).
#pragma once

#include <QDate>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "parameter_set.h"
#include "prompt.h"

namespace qav::params {

inline constexpr std::string_view kSettingsFileSection = "QAV510config";

// The name a save proposes: "%.4d%.2d%.2d" of the date (20240305).
QString ProposedFileName(const QDate& date);

// Writes every row's register value, in catalogue order, keeping the file's other lines. A row written clears
// its changed mark; a failed write asks cancel / try again / continue. False when the operator cancelled.
bool SaveSettingsFile(ParameterSet& set, const std::filesystem::path& file, platform::Prompt& prompt);

// The text of a settings file holding every row's register value, in catalogue order, with the other lines
// of `existing` (the file's old text) kept: what SaveSettingsFile leaves, made in one pass for writing in one
// step.
std::optional<std::string> SettingsFileText(const ParameterSet& set, std::string_view existing);

// Loads every row the file holds (leading number of the text, "12abc" → 12, "abc" → 0); a row whose key is
// missing keeps its value. A row is marked changed exactly when its register value differs from before.
// Nothing is checked against the limits (ParameterSet::OutOfRange shows such rows). A missing file or
// section loads nothing.
void LoadSettingsFile(ParameterSet& set, const std::filesystem::path& file);

// "Ошибка сохранения параметра 'адрес:%d'\r\n\"%s\"" with cancel / try again / continue, as a failed write
// to the relay asks too.
platform::PromptRequest SaveFailureBox(const ParameterSet& set, int32_t reg);

}  // namespace qav::params
