#include "relay_parameters.h"

#include "QAV508DLL.h"
#include "settings_file.h"

namespace qav::params {

namespace {

using platform::PromptAnswer;

// Runs `attempt` for one row until it succeeds or the operator continues or cancels.
enum class RowEnd { Done, Continued, Cancelled };

RowEnd Insist(const std::function<bool()>& attempt, const std::function<PromptAnswer()>& ask) {
    while (!attempt()) {
        const PromptAnswer answer = ask();
        if (answer == PromptAnswer::Cancel) {
            return RowEnd::Cancelled;
        }
        if (answer == PromptAnswer::Continue) {
            return RowEnd::Continued;
        }
    }
    return RowEnd::Done;
}

// Walks the groups in order with the progress, calling `row` for each; stops when it says cancelled.
WalkEnd Walk(const ParameterSet& set, const Progress& progress,
             const std::function<RowEnd(const ParameterDef&)>& row) {
    const auto groups = set.Catalogue().Groups();
    const auto count = static_cast<int>(groups.size());
    for (int g = 0; g < count; ++g) {
        if (progress) {
            progress(g * 100 / count);
        }
        for (const ParameterDef& def : set.Catalogue().RowsOf(groups[static_cast<std::size_t>(g)])) {
            if (row(def) == RowEnd::Cancelled) {
                if (progress) {
                    progress(0);
                }
                return WalkEnd::Cancelled;
            }
        }
    }
    if (progress) {
        progress(0);
    }
    return WalkEnd::Completed;
}

}  // namespace

std::optional<int32_t> ReadParameter(const RelayTarget& target, int32_t reg) {
    uint8_t buffer[10] = {};
    if (MODBUS_Read03(target.address, reg, 1, buffer, sizeof buffer, target.retries) <= 0) {
        return std::nullopt;
    }
    return static_cast<int16_t>(buffer[0] << 8 | buffer[1]);
}

bool WriteParameter(const RelayTarget& target, int32_t reg, int32_t value) {
    return MODBUS_Write06(target.address, reg, &value, target.retries) > 0;
}

platform::PromptRequest ReadFailureBox(const ParameterSet& set, int32_t reg) {
    platform::PromptRequest box = SaveFailureBox(set, reg);
    box.text =
        QStringLiteral("Ошибка загрузки параметра 'адрес:%1'\r\n\"%2\"").arg(reg).arg(set.DisplayName(reg));
    return box;
}

WalkEnd ReadAllParameters(ParameterSet& set, const RelayTarget& target, platform::Prompt& prompt,
                          const Progress& progress) {
    return Walk(set, progress, [&](const ParameterDef& def) {
        const RowEnd end = Insist(
            [&] {
                const auto value = ReadParameter(target, def.reg);
                if (value) {
                    set.SetRegisterValue(def.reg, *value, false);
                }
                return value.has_value();
            },
            [&] { return prompt.Ask(ReadFailureBox(set, def.reg)); });
        if (end == RowEnd::Continued) {
            set.SetChanged(def.reg, false);
        }
        return end;
    });
}

WalkEnd WriteAllParameters(ParameterSet& set, const RelayTarget& target, bool onlyChanged,
                           platform::Prompt& prompt, const Progress& progress) {
    return Walk(set, progress, [&](const ParameterDef& def) {
        if (!def.editable || (onlyChanged && !set.Changed(def.reg))) {
            return RowEnd::Done;
        }
        return Insist(
            [&] {
                if (set.OutOfRange(def.reg) || !WriteParameter(target, def.reg, set.RegisterValue(def.reg))) {
                    return false;
                }
                set.SetChanged(def.reg, false);
                return true;
            },
            [&] { return prompt.Ask(SaveFailureBox(set, def.reg)); });
    });
}

}  // namespace qav::params
