// params read|write|compare|defaults: the relay's parameters and settings files, as the editor does them.
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "QAV508DLL.h"
#include "cli_errors.h"
#include "cli_output.h"
#include "command_table.h"
#include "output_file.h"
#include "private_profile.h"
#include "relay_parameters.h"
#include "relay_session.h"
#include "reporting_prompt.h"
#include "settings_file.h"

namespace qav::cli {

namespace {

using params::ParameterSet;

QString Name(const std::filesystem::path& file) {
    return QString::fromStdString(file.string());
}

// The relay's values; every row must be read.
void ReadRelay(ParameterSet& set, const RelaySession& relay) {
    ReportingPrompt prompt;
    params::ReadAllParameters(set, {relay.Address(), relay.Retries()}, prompt, ShowProgress);
    EndProgress();
    if (prompt.Reports() > 0) {
        throw Failure{QStringLiteral("Параметры прочитаны не полностью.")};
    }
}

// A file to load must exist and hold the parameters' section with at least one of their keys.
void RequireSettingsFile(const ParameterSet& set, const std::filesystem::path& file) {
    const platform::ProfileSection section = platform::ReadProfileSection(file, params::kSettingsFileSection);
    if (section.status != platform::ReadStatus::Ok) {
        throw Failure{QStringLiteral("Невозможно прочитать файл настроек %1").arg(Name(file))};
    }
    for (const params::ParameterDef& def : set.Catalogue().Rows()) {
        if (section.Find(std::to_string(def.reg))) {
            return;
        }
    }
    throw Failure{
        QStringLiteral("В файле %1 нет параметров КАВ-510 (раздел [QAV510config]).").arg(Name(file))};
}

// Saves the set as the editor does, keeping the file's other lines, but in one step: the file is replaced
// only by a complete one, and a failure is one error for the file.
void SaveWhole(const ParameterSet& set, const std::filesystem::path& file) {
    const auto existing = platform::ReadWholeFile(file);
    std::optional<std::string> text;
    if (existing.status != platform::ReadStatus::Failed) {
        text = params::SettingsFileText(set, existing.content);
    }
    platform::OutputFile output(file);
    if (!text || !output.IsOpen() || !output.Write(*text) || !output.Commit()) {
        const int error = output.Error();
        throw Failure{
            QStringLiteral("Невозможно сохранить файл настроек %1").arg(Name(file)) +
            (error != 0 ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)) : QString())};
    }
}

}  // namespace

int RunParamsRead(CommandContext& context) {
    const std::filesystem::path file = context.args.TakePositional("FILE");
    context.args.Finish();
    const RelaySession relay(context.connection);
    ParameterSet set(static_cast<int32_t>(relay.Identity().firmware));
    ReadRelay(set, relay);
    SaveWhole(set, file);
    return kExitSuccess;
}

int RunParamsWrite(CommandContext& context) {
    const bool all = context.args.TakeFlag("--all");
    const std::filesystem::path file = context.args.TakePositional("FILE");
    context.args.Finish();
    const RelaySession relay(context.connection);
    ParameterSet set(static_cast<int32_t>(relay.Identity().firmware));
    RequireSettingsFile(set, file);
    ReadRelay(set, relay);
    params::LoadSettingsFile(set, file);
    ReportingPrompt prompt;
    params::WriteAllParameters(set, {relay.Address(), relay.Retries()}, !all, prompt, ShowProgress);
    EndProgress();
    return prompt.Reports() == 0 ? kExitSuccess : kExitFailure;
}

int RunParamsCompare(CommandContext& context) {
    const std::filesystem::path file = context.args.TakePositional("FILE");
    context.args.Finish();
    try {
        const RelaySession relay(context.connection);
        ParameterSet set(static_cast<int32_t>(relay.Identity().firmware));
        RequireSettingsFile(set, file);
        ReadRelay(set, relay);
        ParameterSet fromFile(set.Catalogue().Firmware());
        for (const params::ParameterDef& def : set.Catalogue().Rows()) {
            fromFile.SetRegisterValue(def.reg, set.RegisterValue(def.reg), false);
        }
        params::LoadSettingsFile(fromFile, file);  // marks exactly the rows that differ
        bool differ = false;
        for (const params::ParameterDef& def : set.Catalogue().Rows()) {
            if (fromFile.Changed(def.reg)) {
                differ = true;
                PrintResult(
                    QStringLiteral("%1\t%2\t%3\t%4")
                        .arg(def.reg)
                        .arg(QString::fromUtf8(def.name.data(), static_cast<qsizetype>(def.name.size())),
                             set.ValueText(def.reg), fromFile.ValueText(def.reg)));
            }
        }
        return differ ? kExitFailure : kExitSuccess;
    } catch (const Failure& failure) {
        // As diff does: 1 means different, so trouble is 2.
        PrintMessage(failure.text);
        return kExitUsage;
    }
}

int RunParamsDefaults(CommandContext& context) {
    int32_t firmware = static_cast<int32_t>(dll_nVerMajor);
    if (const auto text = context.args.TakeOption("--firmware")) {
        bool ok = false;
        firmware = QString::fromStdString(*text).toInt(&ok);
        if (!ok || firmware < static_cast<int32_t>(dll_nVerMinor) ||
            firmware > static_cast<int32_t>(dll_nVerMajor)) {
            throw UsageError{QStringLiteral("Недопустимое значение параметра --firmware: %1")
                                 .arg(QString::fromStdString(*text))};
        }
    }
    const std::filesystem::path file = context.args.TakePositional("FILE");
    context.args.Finish();
    ParameterSet set(firmware);
    SaveWhole(set, file);
    return kExitSuccess;
}

}  // namespace qav::cli
