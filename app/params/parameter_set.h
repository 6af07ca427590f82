// The values the editor shows for the 97 rows, each kept in register units, with two marks: "not in the
// relay" (the changed mark: edited or loaded and not since written to the relay or read from it) and "not
// saved" (edited and not since saved to a file, written or read). Shared by the grid (user-interface thread)
// and the long operations (a worker thread): every member is thread-safe.
#pragma once

#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "parameter_catalogue.h"

namespace qav::params {

// An integer row's value, or a tenths row's value with one decimal.
using ParamValue = std::variant<int32_t, float>;

enum class EditResult {
    Unchanged,     // the text was the value's own
    Accepted,      // stored, row marked changed
    OutOfRange,    // refused: RangeMessage says why (also for text that is not a number)
    NeedsConsent,  // an action row set to 1: ActionQuestion is asked first, then the edit is repeated
};

class ParameterSet {
public:
    // Every row at its factory default, unmarked.
    explicit ParameterSet(int32_t firmware);

    const ParameterCatalogue& Catalogue() const { return catalogue_; }

    // Called after any change of a row's value or mark, on the thread that made it, without the lock held.
    void SetRowObserver(std::function<void(int32_t reg)> observer);

    ParamValue Value(int32_t reg) const;
    // Not in the relay: edited or loaded, and not since written to the relay or read from it.
    bool Changed(int32_t reg) const;
    bool AnyChanged() const;
    // Edited and not since saved to a file, written to the relay or read from it.
    bool Unsaved(int32_t reg) const;
    bool AnyUnsaved() const;
    // An action row the engineer set to 1 and agreed to: only then is its 1 written.
    bool Armed(int32_t reg) const;
    // The relay's value as last read or acknowledged; nothing when not known.
    std::optional<int32_t> RelayValue(int32_t reg) const;
    // Differs from the factory default (shown in bold).
    bool DiffersFromDefault(int32_t reg) const;
    // Outside the row's limits: a value loaded from a file or read from the relay, never an edit.
    bool OutOfRange(int32_t reg) const;

    // The value as the relay and the settings file keep it: the integer, or the tenths.
    int32_t RegisterValue(int32_t reg) const;
    // Stores a register value (a tenths row shows it divided by 10) and sets both marks to `changed`.
    void SetRegisterValue(int32_t reg, int32_t registerValue, bool changed);
    void SetChanged(int32_t reg, bool changed);
    // The relay's value, read: both marks cleared.
    void SetFromRelay(int32_t reg, int32_t registerValue);
    // The relay acknowledged the row's value: both marks cleared, an action disarmed.
    void SetWritten(int32_t reg);
    // A file's value: stored and marked not in the relay when it differs from the value shown; the value
    // then no longer needs saving. `arm` arms an action row set to 1.
    void LoadValue(int32_t reg, int32_t registerValue, bool arm = false);
    // Saved to a file: the not-saved mark cleared.
    void SetSaved(int32_t reg);
    // Every row back to its factory default; the changed marks stay as they are.
    void RestoreFactory();

    // An edit of the row's value text (ParseEditText), checked against the row's limits. An action row set
    // to 1 needs `consented`, and is armed by it.
    EditResult Edit(int32_t reg, const QString& text, bool consented = false);

    // "%d", or the tenths with one decimal: exactly the value the relay gets.
    QString ValueText(int32_t reg) const;
    // "[ 153 адрес ] Tm average i : ..."
    QString DisplayName(int32_t reg) const;
    // "[ от 10 до 600 ] : [ заводская установка 60 ]", with one decimal for tenths rows.
    QString LimitsText(int32_t reg) const;
    // "Значение должно находиться в пределах от 10 до 600."
    QString RangeMessage(int32_t reg) const;

private:
    struct Row {
        int32_t value = 0;  // register units
        bool changed = false;
        bool unsaved = false;
        bool armed = false;
        std::optional<int32_t> relay;
    };
    const ParameterDef& Def(int32_t reg) const;
    Row& At(int32_t reg) { return rows_[static_cast<std::size_t>(reg - kFirstParameter)]; }
    const Row& At(int32_t reg) const { return rows_[static_cast<std::size_t>(reg - kFirstParameter)]; }
    void Notify(int32_t reg) const;
    // Changes one row under the lock, then tells the observer.
    template <typename Change>
    void Update(int32_t reg, Change change);

    ParameterCatalogue catalogue_;
    mutable std::mutex mutex_;
    std::vector<Row> rows_;
    std::function<void(int32_t)> observer_;
};

// The factory default of a row as its value.
ParamValue DefaultValue(const ParameterDef& def);
// A register value as a row's value.
ParamValue FromRegister(const ParameterDef& def, int32_t registerValue);
// A row's value as a register value (the tenths conversion for a tenths value).
int32_t ToRegister(const ParamValue& value);
// The limit in display units (tenths divided by 10) as text: "%d" or "%.1f".
QString LimitText(const ParameterDef& def, int32_t registerUnits);

}  // namespace qav::params
