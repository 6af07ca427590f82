/*
 * Runs the read-all and the write-all over the catalogue's groups. Walk visits the rows in group
 * order, reports progress, and can hold some rows back until the end. Insist repeats one row's
 * request and asks the operator after each failure. ReadAllParameters and WriteAllParameters
 * supply the per-row request, built on ReadParameter or WriteParameter. They update the set's
 * values and marks only after a request has succeeded.
 */
#include "relay_parameters.h"

#include "QAV508DLL.h"
#include "settings_file.h"
#include "row_roles.h"

namespace qav::params {

namespace {

using platform::PromptAnswer;

// Runs `attempt` for one row until it succeeds or the operator continues or cancels.
enum class RowEnd { Done, Continued, Cancelled };

RowEnd Insist(const std::function<bool()>& attempt, const std::function<PromptAnswer()>& ask) {
    // The attempt runs before any question, so the operator is asked only after a failure. Any
    // answer other than Cancel or Continue, such as try again, runs the attempt once more.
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

// Walks the groups in order with the progress, calling `row` for each; stops when it says cancelled. Rows
// `deferred` picks are walked after all the others, before the progress returns to 0.
WalkEnd Walk(const ParameterSet& set, const Progress& progress,
             const std::function<RowEnd(const ParameterDef&)>& row,
             const std::function<bool(int32_t reg)>& deferred = {}) {
    // Both ways out of the walk, completed or cancelled, reset the progress to 0.
    const auto end = [&](WalkEnd how) {
        if (progress) {
            progress(0);
        }
        return how;
    };
    const auto groups = set.Catalogue().Groups();
    const auto count = static_cast<int>(groups.size());
    std::vector<const ParameterDef*> later;
    for (int g = 0; g < count; ++g) {
        if (progress) {
            // With 7 groups the progress goes 0, 14, 28, 42, 57, 71, 85. The deferred rows then
            // run without a further change. With no groups the loop never runs, so nothing is
            // divided by zero.
            progress(g * 100 / count);
        }
        for (const ParameterDef& def : set.Catalogue().RowsOf(groups[static_cast<std::size_t>(g)])) {
            if (deferred && deferred(def.reg)) {
                later.push_back(&def);
            } else if (row(def) == RowEnd::Cancelled) {
                return end(WalkEnd::Cancelled);
            }
        }
    }
    // Held-back rows run in the order they were met.
    for (const ParameterDef* def : later) {
        if (row(*def) == RowEnd::Cancelled) {
            return end(WalkEnd::Cancelled);
        }
    }
    return end(WalkEnd::Completed);
}

}  // namespace

std::optional<int32_t> ReadParameter(const RelayTarget& target, int32_t reg) {
    uint8_t buffer[10] = {};
    if (MODBUS_Read03(target.address, reg, 1, buffer, sizeof buffer, target.retries) <= 0) {
        return std::nullopt;
    }
    // The two bytes are taken high byte first and sign-extended through int16_t: the bytes FF FE
    // give -2.
    return static_cast<int16_t>(buffer[0] << 8 | buffer[1]);
}

bool WriteParameter(const RelayTarget& target, int32_t reg, int32_t value) {
    return MODBUS_Write06(target.address, reg, &value, target.retries) > 0;
}

platform::PromptRequest ReadFailureBox(const ParameterSet& set, int32_t reg) {
    // Keeps the write-failure box's title, icon and buttons, and replaces only its text.
    platform::PromptRequest box = SaveFailureBox(set, reg);
    box.text =
        QStringLiteral("Ошибка загрузки параметра 'адрес:%1'\r\n\"%2\"").arg(reg).arg(set.DisplayName(reg));
    return box;
}

WalkEnd ReadAllParameters(ParameterSet& set, const RelayTarget& target, platform::Prompt& prompt,
                          const Progress& progress) {
    return Walk(set, progress, [&](const ParameterDef& def) {
        return Insist(
            [&] {
                const auto value = ReadParameter(target, def.reg);
                if (value) {
                    set.SetFromRelay(def.reg, *value);
                }
                return value.has_value();
            },
            [&] { return prompt.Ask(ReadFailureBox(set, def.reg)); });
    });
}

WalkEnd WriteAllParameters(ParameterSet& set, const RelayTarget& target, bool onlyChanged,
                           platform::Prompt& prompt, const Progress& progress, WriteReport* report) {
    const auto row = [&](const ParameterDef& def) {
        // Skipped rows count as done and ask the operator nothing.
        if (!def.editable || (onlyChanged && !set.Changed(def.reg))) {
            return RowEnd::Done;
        }
        if (IsActionRow(def.reg) && set.RegisterValue(def.reg) != 0 && !set.Armed(def.reg)) {
            return RowEnd::Done;  // an action the engineer did not ask for in this editor
        }
        return Insist(
            [&] {
                const int32_t value = set.RegisterValue(def.reg);
                // Captured before SetWritten records the new value as the relay's. This lets the
                // report tell a new link value from one the relay already had; an unknown relay
                // value counts as different.
                const std::optional<int32_t> before = set.RelayValue(def.reg);
                // An out-of-range value fails on every try, so this row keeps asking until the
                // operator continues or cancels.
                if (set.OutOfRange(def.reg) || !WriteParameter(target, def.reg, value)) {
                    return false;
                }
                set.SetWritten(def.reg);
                if (report != nullptr) {
                    report->written.push_back(def.reg);
                    if (IsLinkRow(def.reg) && before != value) {
                        report->linkChanged.push_back(def.reg);
                    }
                }
                return true;
            },
            [&] { return prompt.Ask(SaveFailureBox(set, def.reg)); });
    };
    // IsLinkRow holds the link rows back until every other row has been written.
    return Walk(set, progress, row, IsLinkRow);
}

}  // namespace qav::params
