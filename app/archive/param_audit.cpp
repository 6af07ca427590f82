/*
 * Keeps each parameter register's value as the relay last had it, so that a write can be reported
 * as an old → new change. Remember seeds relay_ after a read of all rows. NoteFile tags changed
 * rows with the settings file they came from. BeginWrite collects the rows a write may change into
 * pending_ and marks them changed. Written, called after the write, reads each cleared mark as the
 * relay's acknowledgement, emits one event per newly accepted value and moves relay_ on.
 * BeginWrite must come before Written; both empty pending_.
 */
#include "param_audit.h"

namespace qav::archive {

double RowUnits(const params::ParameterDef& def, int32_t registerValue) {
    // A tenths row turns register 57 into 5.7; a row of any other kind returns the register value
    // unchanged.
    return def.kind == params::ParamKind::Tenths ? registerValue / 10.0 : registerValue;
}

void ParamWriteAudit::Remember(const params::ParameterSet& set) {
    for (const params::ParameterDef& def : set.Catalogue().Rows()) {
        relay_[def.reg] = set.RegisterValue(def.reg);
    }
    // After a read of all rows the relay's values are the reference again, so file origins noted
    // before it are dropped.
    file_.clear();
}

void ParamWriteAudit::NoteFile(const params::ParameterSet& set, const QString& fileName) {
    for (const params::ParameterDef& def : set.Catalogue().Rows()) {
        if (set.Changed(def.reg)) {
            // A later NoteFile for the same register replaces both the value and the file name.
            file_[def.reg] = {set.RegisterValue(def.reg), QStringLiteral("file:") + fileName};
        }
    }
}

void ParamWriteAudit::BeginWrite(params::ParameterSet& set, bool onlyChanged) {
    pending_.clear();
    for (const params::ParameterDef& def : set.Catalogue().Rows()) {
        // Rows that are not editable never enter pending_, so they never produce an event.
        if (!def.editable) {
            continue;
        }
        const auto known = relay_.find(def.reg);
        // A register that was never remembered counts as differing, so a write of all rows without
        // a prior Remember selects every editable row.
        const bool differs = known == relay_.end() || known->second != set.RegisterValue(def.reg);
        // With onlyChanged the set's existing marks decide; otherwise the comparison with relay_
        // decides. A selected row is marked changed either way, so that the write clearing the
        // mark shows the relay took it.
        if (onlyChanged ? set.Changed(def.reg) : differs) {
            pending_.insert(def.reg);
            set.SetChanged(def.reg, true);
        }
    }
}

std::vector<EventRecord> ParamWriteAudit::Written(const params::ParameterSet& set, const RelayTag& relay,
                                                  const QString& origin) {
    std::vector<EventRecord> events;
    for (const int32_t reg : pending_) {
        const params::ParameterDef* def = set.Catalogue().Find(reg);
        const int32_t value = set.RegisterValue(reg);
        // A mark still set after the write means the row was not acknowledged. A register missing
        // from the catalogue is skipped as well.
        if (!def || set.Changed(reg)) {
            continue;  // refused or not sent
        }
        const auto known = relay_.find(reg);
        if (known != relay_.end() && known->second == value) {
            continue;  // the relay had it already
        }
        const auto fromFile = file_.find(reg);
        // The file name is kept only while the value sent is still the one loaded. If the file
        // gave 50 and the row was then edited to 55, the event names `origin`.
        const QString from =
            fromFile != file_.end() && fromFile->second.first == value ? fromFile->second.second : origin;
        events.push_back(ParamWriteEvent(
            relay, reg, QString::fromUtf8(def->name.data(), static_cast<qsizetype>(def->name.size())),
            known != relay_.end() ? std::optional<double>(RowUnits(*def, known->second)) : std::nullopt,
            RowUnits(*def, value), from));
        // The accepted value becomes the remembered one, and the file note is used up.
        relay_[reg] = value;
        file_.erase(reg);
    }
    pending_.clear();
    return events;
}

}  // namespace qav::archive
