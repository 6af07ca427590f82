// The audit of parameter writes: the relay's value of each row as last read or written is remembered, so
// that a write is recorded as old → new in the row's units, with where the new value came from.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "event_record.h"
#include "parameter_set.h"

namespace qav::archive {

class ParamWriteAudit {
public:
    // The rows' values as the relay's (after a read of all rows).
    void Remember(const params::ParameterSet& set);
    // The rows marked changed now came from the settings file `fileName`.
    void NoteFile(const params::ParameterSet& set, const QString& fileName);
    // Before a write of all rows (or the changed ones): the rows it may change. For a write of all rows, rows
    // that differ from the relay's remembered value are marked changed, so that the write's acknowledgement
    // (the mark cleared) tells which ones the relay took.
    void BeginWrite(params::ParameterSet& set, bool onlyChanged);
    // After the write: one event for each of those rows that the relay acknowledged with a new value; the
    // remembered values move on. `origin` is for rows not from a file: "editor" or "qav510".
    std::vector<EventRecord> Written(const params::ParameterSet& set, const RelayTag& relay,
                                     const QString& origin);

private:
    std::map<int32_t, int32_t> relay_;                     // register → the relay's register value
    std::map<int32_t, std::pair<int32_t, QString>> file_;  // register → value loaded, "file:NAME"
    std::set<int32_t> pending_;
};

// A register value in the row's units (tenths rows divided by 10).
double RowUnits(const params::ParameterDef& def, int32_t registerValue);

}  // namespace qav::archive
