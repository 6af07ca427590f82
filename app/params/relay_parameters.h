// Reading and writing the parameters on the relay, one register a request, as the editor's read-all and
// write-all do: every failed row asks cancel / try again / continue.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "parameter_set.h"
#include "prompt.h"

namespace qav::params {

// The relay the requests go to.
struct RelayTarget {
    int32_t address = 1;
    int32_t retries = 3;
};

// One parameter register, sign-extended; nothing when the request failed.
std::optional<int32_t> ReadParameter(const RelayTarget& target, int32_t reg);
// True when the relay acknowledged the write.
bool WriteParameter(const RelayTarget& target, int32_t reg, int32_t value);

// The progress of a walk over the groups, 0 to 100.
using Progress = std::function<void(int percent)>;

enum class WalkEnd { Completed, Cancelled };

// Reads every row, the read-only ones too. A row read takes the relay's value and loses its marks; a row
// whose read failed and is continued keeps its value and its marks (it is still not known to be in the
// relay). Progress g × 100 / groups at the start of group g, and 0 at the end.
WalkEnd ReadAllParameters(ParameterSet& set, const RelayTarget& target, platform::Prompt& prompt,
                          const Progress& progress);

// What a write-all did.
struct WriteReport {
    std::vector<int32_t> written;      // rows the relay acknowledged, in the order written
    std::vector<int32_t> linkChanged;  // link rows among them whose value the relay did not have before
};

// Writes the editable rows, only the changed (not in the relay) ones when `onlyChanged`, the link rows after
// all others. Only a write the relay acknowledged clears a row's marks. A value outside the row's limits is
// not sent and fails like a refused write. An action row is written as 1 only when the engineer armed it;
// otherwise it is skipped.
WalkEnd WriteAllParameters(ParameterSet& set, const RelayTarget& target, bool onlyChanged,
                           platform::Prompt& prompt, const Progress& progress, WriteReport* report = nullptr);

platform::PromptRequest ReadFailureBox(const ParameterSet& set, int32_t reg);

}  // namespace qav::params
