// Rows that do more than hold a setting. The action rows (221, factory settings at the next restart; 242,
// the energy counters reset) make the relay do something when set to 1, so only the engineer's own edit sets
// them, after a question. The link rows (222 address, 223 speed, 227-229 framing) change how the relay
// answers, from its next restart on, so they are written after every other row.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "prompt.h"

namespace qav::params {

bool IsActionRow(int32_t reg);
bool IsLinkRow(int32_t reg);

// The question an edit of an action row to 1 asks; yes arms it.
platform::PromptRequest ActionQuestion(int32_t reg);
// What the action does, for the messages that refuse it: "восстановление заводских параметров при
// перезапуске".
QString ActionText(int32_t reg);

// The link rows whose new values the relay acknowledged: it answers with them after its restart.
QString LinkChangedText(const std::vector<int32_t>& regs);

}  // namespace qav::params
