#include "parameter_set.h"

#include <cmath>
#include <stdexcept>

#include "c_number.h"

namespace qav::params {

namespace {

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Format(const ParamValue& value) {
    if (const auto* i = std::get_if<int32_t>(&value)) {
        return QString::number(*i);
    }
    return QString::asprintf("%.1f", static_cast<double>(std::get<float>(value)));
}

float Limit(int32_t tenths) {
    return static_cast<float>(tenths) / 10.0f;
}

}  // namespace

ParamValue DefaultValue(const ParameterDef& def) {
    return FromRegister(def, def.factory);
}

ParamValue FromRegister(const ParameterDef& def, int32_t registerValue) {
    if (def.kind == ParamKind::Tenths) {
        return RegisterToTenths(registerValue);
    }
    return registerValue;
}

int32_t ToRegister(const ParamValue& value) {
    if (const auto* i = std::get_if<int32_t>(&value)) {
        return *i;
    }
    return TenthsToRegister(std::get<float>(value));
}

QString LimitText(const ParameterDef& def, int32_t registerUnits) {
    return Format(FromRegister(def, registerUnits));
}

ParameterSet::ParameterSet(int32_t firmware) : catalogue_(firmware) {
    for (const ParameterDef& def : catalogue_.Rows()) {
        rows_.push_back({DefaultValue(def), false});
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

ParamValue ParameterSet::Value(int32_t reg) const {
    Def(reg);
    const std::lock_guard lock(mutex_);
    return At(reg).value;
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

bool ParameterSet::DiffersFromDefault(int32_t reg) const {
    return Value(reg) != DefaultValue(Def(reg));
}

bool ParameterSet::OutOfRange(int32_t reg) const {
    const ParameterDef& def = Def(reg);
    const ParamValue value = Value(reg);
    if (const auto* i = std::get_if<int32_t>(&value)) {
        return *i < def.min || *i > def.max;
    }
    const float f = std::get<float>(value);
    return !(f >= Limit(def.min) && f <= Limit(def.max));
}

int32_t ParameterSet::RegisterValue(int32_t reg) const {
    return ToRegister(Value(reg));
}

void ParameterSet::SetRegisterValue(int32_t reg, int32_t registerValue, bool changed) {
    const ParameterDef& def = Def(reg);
    {
        const std::lock_guard lock(mutex_);
        At(reg) = {FromRegister(def, registerValue), changed};
    }
    Notify(reg);
}

void ParameterSet::SetChanged(int32_t reg, bool changed) {
    Def(reg);
    {
        const std::lock_guard lock(mutex_);
        At(reg).changed = changed;
    }
    Notify(reg);
}

void ParameterSet::RestoreFactory() {
    {
        const std::lock_guard lock(mutex_);
        for (const ParameterDef& def : catalogue_.Rows()) {
            At(def.reg).value = DefaultValue(def);
        }
    }
    for (const ParameterDef& def : catalogue_.Rows()) {
        Notify(def.reg);
    }
}

EditResult ParameterSet::Edit(int32_t reg, const QString& text) {
    if (text == ValueText(reg)) {
        return EditResult::Unchanged;
    }
    const ParameterDef& def = Def(reg);
    const QByteArray bytes = text.toUtf8();
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    ParamValue value;
    if (def.kind == ParamKind::Integer) {
        const int32_t number = LeadingInteger(view);
        if (number < def.min || number > def.max) {
            return EditResult::OutOfRange;
        }
        value = number;
    } else {
        const float number = LeadingFloat(view);
        if (!(number >= Limit(def.min) && number <= Limit(def.max))) {
            return EditResult::OutOfRange;
        }
        value = number;
    }
    {
        const std::lock_guard lock(mutex_);
        At(reg) = {value, true};
    }
    Notify(reg);
    return EditResult::Accepted;
}

QString ParameterSet::ValueText(int32_t reg) const {
    return Format(Value(reg));
}

QString ParameterSet::DisplayName(int32_t reg) const {
    return QStringLiteral("[ %1 адрес ] %2").arg(reg).arg(Utf8(Def(reg).name));
}

QString ParameterSet::LimitsText(int32_t reg) const {
    const ParameterDef& def = Def(reg);
    return QStringLiteral("[ от %1 до %2 ] : [ заводская установка %3 ]")
        .arg(LimitText(def, def.min), LimitText(def, def.max), LimitText(def, def.factory));
}

QString ParameterSet::RangeMessage(int32_t reg) const {
    const ParameterDef& def = Def(reg);
    return QStringLiteral("Значение должно находиться в пределах от %1 до %2.")
        .arg(LimitText(def, def.min), LimitText(def, def.max));
}

}  // namespace qav::params
