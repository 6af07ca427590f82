/*
 * Holds one row per catalogue register, with its value in register units, its changed, unsaved and
 * armed flags and the relay's last known value. mutex_ guards the rows and the observer. Every
 * change passes through Update, which checks the register, changes the row under the lock and then
 * notifies the observer outside it. Accessors call Def first, so a register outside the catalogue
 * throws before any lock is taken.
 */
#include "parameter_set.h"

#include <algorithm>
#include <stdexcept>

#include "register_text.h"
#include "row_roles.h"

namespace qav::params {

namespace {

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ParamValue DefaultValue(const ParameterDef& def) {
    return FromRegister(def, def.factory);
}

// Only a tenths row becomes a float; an integer row keeps its register value as it is.
ParamValue FromRegister(const ParameterDef& def, int32_t registerValue) {
    if (def.kind == ParamKind::Tenths) {
        return RegisterToTenths(registerValue);
    }
    return registerValue;
}

// The float alternative goes through TenthsToRegister, for example 2.3 → 23.
int32_t ToRegister(const ParamValue& value) {
    if (const auto* i = std::get_if<int32_t>(&value)) {
        return *i;
    }
    return TenthsToRegister(std::get<float>(value));
}

QString LimitText(const ParameterDef& def, int32_t registerUnits) {
    return RegisterValueText(def, registerUnits);
}

// The rows follow the catalogue's register order and start at the factory values.
ParameterSet::ParameterSet(int32_t firmware) : catalogue_(firmware) {
    for (const ParameterDef& def : catalogue_.Rows()) {
        Row row;
        row.value = def.factory;
        rows_.push_back(row);
    }
}

const ParameterDef& ParameterSet::Def(int32_t reg) const {
    const ParameterDef* def = catalogue_.Find(reg);
    if (def == nullptr) {
        throw std::out_of_range("not a parameter register");
    }
    return *def;
}

void ParameterSet::SetRowObserver(std::function<void(int32_t)> observer) {
    const std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

// The observer is copied under the lock and called after the lock is released. An observer that
// reads the set back therefore runs while mutex_ is free.
void ParameterSet::Notify(int32_t reg) const {
    std::function<void(int32_t)> observer;
    {
        const std::lock_guard lock(mutex_);
        observer = observer_;
    }
    if (observer) {
        observer(reg);
    }
}

template <typename Change>
void ParameterSet::Update(int32_t reg, Change change) {
    // Checked before locking, so a bad register throws without having changed anything.
    Def(reg);
    {
        const std::lock_guard lock(mutex_);
        change(At(reg));
    }
    Notify(reg);
}

ParamValue ParameterSet::Value(int32_t reg) const {
    return FromRegister(Def(reg), RegisterValue(reg));
}

bool ParameterSet::Changed(int32_t reg) const {
    Def(reg);
    const std::lock_guard lock(mutex_);
    return At(reg).changed;
}

bool ParameterSet::AnyChanged() const {
    const std::lock_guard lock(mutex_);
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.changed; });
}

bool ParameterSet::Unsaved(int32_t reg) const {
    Def(reg);
    const std::lock_guard lock(mutex_);
    return At(reg).unsaved;
}

bool ParameterSet::AnyUnsaved() const {
    const std::lock_guard lock(mutex_);
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.unsaved; });
}

bool ParameterSet::Armed(int32_t reg) const {
    Def(reg);
    const std::lock_guard lock(mutex_);
    return At(reg).armed;
}

std::optional<int32_t> ParameterSet::RelayValue(int32_t reg) const {
    Def(reg);
    const std::lock_guard lock(mutex_);
    return At(reg).relay;
}

bool ParameterSet::DiffersFromDefault(int32_t reg) const {
    return RegisterValue(reg) != Def(reg).factory;
}

// The limits are inclusive: with min 0 and max 100, a value of 100 is in range and 101 is out.
bool ParameterSet::OutOfRange(int32_t reg) const {
    const ParameterDef& def = Def(reg);
    const int32_t value = RegisterValue(reg);
    return value < def.min || value > def.max;
}

int32_t ParameterSet::RegisterValue(int32_t reg) const {
    Def(reg);
    const std::lock_guard lock(mutex_);
    return At(reg).value;
}

void ParameterSet::SetRegisterValue(int32_t reg, int32_t registerValue, bool changed) {
    Update(reg, [&](Row& row) {
        row.value = registerValue;
        row.changed = changed;
        // Here changed and unsaved always move together.
        row.unsaved = changed;
    });
}

void ParameterSet::SetChanged(int32_t reg, bool changed) {
    Update(reg, [&](Row& row) {
        row.changed = changed;
        row.unsaved = changed;
    });
}

void ParameterSet::SetFromRelay(int32_t reg, int32_t registerValue) {
    Update(reg, [&](Row& row) {
        // A value read from the relay clears every flag and becomes the relay's known value.
        row = Row{};
        row.value = registerValue;
        row.relay = registerValue;
    });
}

void ParameterSet::SetWritten(int32_t reg) {
    // Rebuilds the row with its own value in the first and last places and false in the three
    // fields between.
    Update(reg, [&](Row& row) { row = {row.value, false, false, false, row.value}; });
}

void ParameterSet::LoadValue(int32_t reg, int32_t registerValue, bool arm) {
    Update(reg, [&](Row& row) {
        // A different value from a file counts as changed but not unsaved. An equal value leaves
        // both flags as they were.
        if (row.value != registerValue) {
            row.value = registerValue;
            row.changed = true;
            row.unsaved = false;
        }
        // armed is recomputed even when the value is equal. It is set only for an action row with
        // a nonzero value, and only when arm was requested.
        row.armed = arm && IsActionRow(reg) && registerValue != 0;
    });
}

void ParameterSet::SetSaved(int32_t reg) {
    Update(reg, [&](Row& row) { row.unsaved = false; });
}

// Sets every value under a single lock and notifies each row afterwards. The changed and unsaved
// flags are left as they were.
void ParameterSet::RestoreFactory() {
    {
        const std::lock_guard lock(mutex_);
        for (const ParameterDef& def : catalogue_.Rows()) {
            Row& row = At(def.reg);
            row.value = def.factory;
            row.armed = false;
        }
    }
    for (const ParameterDef& def : catalogue_.Rows()) {
        Notify(def.reg);
    }
}

EditResult ParameterSet::Edit(int32_t reg, const QString& text, bool consented) {
    // Text equal to the shown text counts as no edit and is not parsed.
    if (text == ValueText(reg)) {
        return EditResult::Unchanged;
    }
    const ParameterDef& def = Def(reg);
    const std::optional<int32_t> value = ParseEditText(def, text);
    // Text that cannot be parsed is treated as out of range too, so the caller shows the range
    // message for it.
    if (!value || *value < def.min || *value > def.max) {
        return EditResult::OutOfRange;
    }
    const bool action = IsActionRow(reg) && *value != 0;
    // For example, an action row given 1 without consent returns NeedsConsent and leaves the row
    // untouched.
    if (action && !consented) {
        return EditResult::NeedsConsent;
    }
    Update(reg, [&](Row& row) {
        row.value = *value;
        row.changed = true;
        row.unsaved = true;
        row.armed = action;
    });
    return EditResult::Accepted;
}

QString ParameterSet::ValueText(int32_t reg) const {
    return RegisterValueText(Def(reg), RegisterValue(reg));
}

QString ParameterSet::DisplayName(int32_t reg) const {
    // For example, register 150 shows as "[ 150 адрес ] " followed by its catalogue name.
    return QStringLiteral("[ %1 адрес ] %2").arg(reg).arg(Utf8(Def(reg).name));
}

QString ParameterSet::LimitsText(int32_t reg) const {
    const ParameterDef& def = Def(reg);
    // The limits and the factory value are shown in the same text form as the row's value.
    return QStringLiteral("[ от %1 до %2 ] : [ заводская установка %3 ]")
        .arg(LimitText(def, def.min), LimitText(def, def.max), LimitText(def, def.factory));
}

QString ParameterSet::RangeMessage(int32_t reg) const {
    const ParameterDef& def = Def(reg);
    return QStringLiteral("Значение должно находиться в пределах от %1 до %2.")
        .arg(LimitText(def, def.min), LimitText(def, def.max));
}

}  // namespace qav::params
