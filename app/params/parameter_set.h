// The values the editor shows for the 97 rows, with each row's changed mark: set when the value was edited or
// loaded from a file and has not since been written to the relay, saved or read back. Shared by the grid
// (user-interface thread) and the long operations (a worker thread): every member is thread-safe.
#pragma once

#include <QString>
#include <functional>
#include <mutex>
#include <variant>
#include <vector>

#include "parameter_catalogue.h"

namespace qav::params {

// An integer row's value, or a tenths row's value with one decimal.
using ParamValue = std::variant<int32_t, float>;

enum class EditResult {
    Unchanged,   // the text was the value's own
    Accepted,    // stored, row marked changed
    OutOfRange,  // refused: RangeMessage says why
};

class ParameterSet {
public:
    // Every row at its factory default, unmarked.
    explicit ParameterSet(int32_t firmware);

    const ParameterCatalogue& Catalogue() const { return catalogue_; }

    // Called after any change of a row's value or mark, on the thread that made it, without the lock held.
    void SetRowObserver(std::function<void(int32_t reg)> observer);

    ParamValue Value(int32_t reg) const;
    bool Changed(int32_t reg) const;
    bool AnyChanged() const;
    // Differs from the factory default (shown in bold).
    bool DiffersFromDefault(int32_t reg) const;
    // Outside the row's limits: a value loaded from a file or read from the relay, never an edit.
    bool OutOfRange(int32_t reg) const;

    // The value as the relay and the settings file keep it: the integer, or the tenths conversion.
    int32_t RegisterValue(int32_t reg) const;
    // Stores a register value (a tenths row shows it divided by 10) and sets the changed mark to `changed`.
    void SetRegisterValue(int32_t reg, int32_t registerValue, bool changed);
    void SetChanged(int32_t reg, bool changed);
    // Every row back to its factory default; the changed marks stay as they are.
    void RestoreFactory();

    // An edit of the row's value text: parsed as the C library does (text that is not a number is 0) and
    // checked against the row's limits.
    EditResult Edit(int32_t reg, const QString& text);

    // "%d" or "%.1f".
    QString ValueText(int32_t reg) const;
    // "[ 153 адрес ] Tm average i : ..."
    QString DisplayName(int32_t reg) const;
    // "[ от 10 до 600 ] : [ заводская установка 60 ]", with one decimal for tenths rows.
    QString LimitsText(int32_t reg) const;
    // "Значение должно находиться в пределах от 10 до 600."
    QString RangeMessage(int32_t reg) const;

private:
    struct Row {
        ParamValue value;
        bool changed = false;
    };
    const ParameterDef& Def(int32_t reg) const;
    Row& At(int32_t reg) { return rows_[static_cast<std::size_t>(reg - kFirstParameter)]; }
    const Row& At(int32_t reg) const { return rows_[static_cast<std::size_t>(reg - kFirstParameter)]; }
    void Notify(int32_t reg) const;

    ParameterCatalogue catalogue_;
    mutable std::mutex mutex_;
    std::vector<Row> rows_;
    std::function<void(int32_t)> observer_;
};

// The factory default of a row as its value.
ParamValue DefaultValue(const ParameterDef& def);
// A register value as a row's value.
ParamValue FromRegister(const ParameterDef& def, int32_t registerValue);
// A row's value as a register value.
int32_t ToRegister(const ParamValue& value);
// The limit in display units (tenths divided by 10) as text: "%d" or "%.1f".
QString LimitText(const ParameterDef& def, int32_t registerUnits);

}  // namespace qav::params
