// params read|write|compare|defaults: the relay's parameters and settings files, as the editor does them.
#include <QStringList>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "QAV508DLL.h"
#include "cli_errors.h"
#include "cli_output.h"
#include "command_table.h"
#include "output_file.h"
#include "param_audit.h"
#include "private_profile.h"
#include "register_text.h"
#include "relay_parameters.h"
#include "relay_session.h"
#include "reporting_prompt.h"
#include "settings_file.h"
#include "row_roles.h"
#include "tool_archive.h"

namespace qav::cli {

namespace {

using params::ParameterSet;

// A path as text for messages.
QString Name(const std::filesystem::path& file) {
    return QString::fromStdString(file.string());
}

// The relay's values; every row must be read.
void ReadRelay(ParameterSet& set, const RelaySession& relay) {
    // The prompt counts every box raised while the rows are read. Any count above zero means some
    // row failed, and the failure is raised once the read has ended.
    ReportingPrompt prompt;
    params::ReadAllParameters(set, {relay.Address(), relay.Retries()}, prompt, ShowProgress);
    // The progress line is closed before any message can follow.
    EndProgress();
    if (prompt.Reports() > 0) {
        throw Failure{QStringLiteral("Параметры прочитаны не полностью.")};
    }
}

// A file to load must be readable and hold at least one of the 97 keys, each a whole number in register
// units; nothing is written otherwise.
params::SettingsFileContent RequireSettingsFile(const ParameterSet& set, const std::filesystem::path& file) {
    // The checks run in order: readable, a settings file, whole values. The first check that fails
    // throws, so nothing is written.
    params::SettingsFileContent content = params::ReadSettingsFile(set.Catalogue(), file);
    if (content.status != platform::ReadStatus::Ok) {
        throw Failure{params::UnreadableFileText(Name(file))};
    }
    if (!content.IsSettingsFile()) {
        throw Failure{params::NotSettingsFileText(Name(file))};
    }
    // Every bad value is listed in one failure, joined with \r\n like the tool's other messages.
    if (!content.bad.empty()) {
        QStringList lines{
            QStringLiteral("В файле настроек %1 значения параметров не являются целыми числами в "
                           "единицах регистра; ничего не записано:")
                .arg(Name(file))};
        for (const params::BadValue& bad : content.bad) {
            lines << params::BadValueText(set, bad);
        }
        throw Failure{lines.join(QStringLiteral("\r\n"))};
    }
    return content;
}

// A file that sets an action row to 1 is written only when the engineer asks for the action.
void RefuseActions(const ParameterSet& set, const params::SettingsFileContent& content,
                   const std::filesystem::path& file) {
    // Actions() is empty when the file sets no action row to 1, and then the file is accepted.
    const std::vector<int32_t> actions = content.Actions();
    if (actions.empty()) {
        return;
    }
    QStringList lines{
        QStringLiteral("Файл настроек %1 задает действия; ничего не записано (чтобы выполнить их, "
                       "укажите --actions):")
            .arg(Name(file))};
    for (const int32_t reg : actions) {
        lines << QStringLiteral("%1 = 1 (%2)").arg(set.DisplayName(reg), params::ActionText(reg));
    }
    throw Failure{lines.join(QStringLiteral("\r\n"))};
}

void SayFirmwareDiffers(const params::SettingsFileContent& content, const ParameterSet& set) {
    const auto found = content.values.find(params::kFirmwareRegister);
    // Only a message, given only when the file names a firmware that differs from the catalogue's;
    // the command goes on.
    if (found != content.values.end() && found->second != set.Catalogue().Firmware()) {
        PrintMessage(params::FirmwareDiffersText(found->second, set.Catalogue().Firmware()));
    }
}

// Every row written is read back; a row the relay holds differently is reported. False when any was.
bool ReadBack(const ParameterSet& set, const RelaySession& relay, const std::vector<int32_t>& written) {
    // Each register is read again on its own. A read that fails gives an empty optional, which
    // compares unequal and is reported as not read.
    bool same = true;
    for (const int32_t reg : written) {
        const auto value = params::ReadParameter({relay.Address(), relay.Retries()}, reg);
        if (value == set.RegisterValue(reg)) {
            continue;
        }
        same = false;
        const params::ParameterDef& def = *set.Catalogue().Find(reg);
        PrintMessage(
            QStringLiteral("Проверка записи: %1 записано %2, в устройстве %3.")
                .arg(set.DisplayName(reg), set.ValueText(reg),
                     value ? params::RegisterValueText(def, *value) : QStringLiteral("не прочитано")));
    }
    return same;
}

// Saves the set as the editor does, keeping the file's other lines, but in one step: the file is replaced
// only by a complete one, and a failure is one error for the file.
void SaveWhole(const ParameterSet& set, const std::filesystem::path& file) {
    // Only a read that Failed stops the save. Other statuses build the new text from the content
    // that was read, keeping its other lines.
    const auto existing = platform::ReadWholeFile(file);
    std::optional<std::string> text;
    if (existing.status != platform::ReadStatus::Failed) {
        text = params::SettingsFileText(set, existing.content);
    }
    platform::OutputFile output(file);
    // Short-circuits at the first failing step; when the old file could not be read, the output's
    // error may be 0 and the message then gives no reason.
    if (!text || !output.IsOpen() || !output.Write(*text) || !output.Commit()) {
        const int error = output.Error();
        throw Failure{
            QStringLiteral("Невозможно сохранить файл настроек %1").arg(Name(file)) +
            (error != 0 ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)) : QString())};
    }
}

}  // namespace

// Reads every row with the catalogue of the relay's own firmware, then saves it to FILE.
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
    // --all is passed on negated to both BeginWrite and WriteAllParameters, so both see the same
    // choice.
    const bool all = context.args.TakeFlag("--all");
    const bool actions = context.args.TakeFlag("--actions");
    const std::filesystem::path file = context.args.TakePositional("FILE");
    context.args.Finish();
    const RelaySession relay(context.connection);
    ParameterSet set(static_cast<int32_t>(relay.Identity().firmware));
    // The file is checked before the long read of all rows, so a bad file fails before anything is
    // read or written.
    const params::SettingsFileContent content = RequireSettingsFile(set, file);
    // With --actions the refusal is skipped, and LoadSettingsFile is told to apply the action
    // rows.
    if (!actions) {
        RefuseActions(set, content, file);
    }
    SayFirmwareDiffers(content, set);
    // The relay's values must be in the set before Remember and before the file is loaded over
    // them, so the audit sees what the relay held.
    ReadRelay(set, relay);
    archive::ParamWriteAudit audit;
    audit.Remember(set);
    params::LoadSettingsFile(set, file, actions);
    ReportingPrompt prompt;
    params::WriteReport report;
    audit.BeginWrite(set, !all);
    params::WriteAllParameters(set, {relay.Address(), relay.Retries()}, !all, prompt, ShowProgress, &report);
    EndProgress();
    // The audit events are recorded before the read-back, so they cover what was written even when
    // verification later fails.
    RecordEvents(audit.Written(set, RelayTagOf(relay), QStringLiteral("qav510")));
    const bool readBack = ReadBack(set, relay, report.written);
    if (!report.linkChanged.empty()) {
        PrintMessage(params::LinkChangedText(report.linkChanged));
    }
    // A failed row or a mismatch on read-back gives 1, but only after every row has been tried and
    // reported.
    return prompt.Reports() == 0 && readBack ? kExitSuccess : kExitFailure;
}

int RunParamsCompare(CommandContext& context) {
    const bool allRows = context.args.TakeFlag("--all-rows");
    const std::filesystem::path file = context.args.TakePositional("FILE");
    context.args.Finish();
    // Held as optionals so that a connect failure can be caught and turned into exit 2, while the
    // objects stay alive for the rest of the command.
    std::optional<RelaySession> relay;
    std::optional<ParameterSet> set;
    try {
        relay.emplace(context.connection);
        set.emplace(static_cast<int32_t>(relay->Identity().firmware));
    } catch (const Failure& failure) {
        // As diff does: 1 means different, so trouble with the relay is 2.
        PrintMessage(failure.text);
        return kExitUsage;
    }
    // A refused settings file is thrown as Failure and, as the manual says, ends with 1.
    const params::SettingsFileContent content = RequireSettingsFile(*set, file);
    SayFirmwareDiffers(content, *set);
    try {
        ReadRelay(*set, *relay);
    } catch (const Failure& failure) {
        PrintMessage(failure.text);
        return kExitUsage;
    }
    bool differ = false;
    // Only the rows the file holds are compared, and read-only rows are skipped unless --all-rows
    // is given. Each difference is printed as register, name, relay value and file value,
    // separated by tabs.
    for (const auto& [reg, value] : content.values) {
        const params::ParameterDef& def = *set->Catalogue().Find(reg);
        if ((!def.editable && !allRows) || value == set->RegisterValue(reg)) {
            continue;
        }
        differ = true;
        PrintResult(QStringLiteral("%1\t%2\t%3\t%4")
                        .arg(reg)
                        .arg(QString::fromUtf8(def.name.data(), static_cast<qsizetype>(def.name.size())),
                             set->ValueText(reg), params::RegisterValueText(def, value)));
    }
    return differ ? kExitFailure : kExitSuccess;
}

int RunParamsDefaults(CommandContext& context) {
    // Defaults to dll_nVerMajor; a value given must be a whole number between dll_nVerMinor and
    // dll_nVerMajor inclusive.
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
    // No relay session: the set is built from the firmware number alone, so no link is opened.
    ParameterSet set(firmware);
    SaveWhole(set, file);
    return kExitSuccess;
}

}  // namespace qav::cli
