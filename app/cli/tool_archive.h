// The tool's side of the event archive: audit rows of the commands that change the relay, written before the
// command ends.
#pragma once

#include <vector>

#include "event_record.h"

namespace qav::cli {

// Writes the events into the program root's archive (source qav510) and waits for them; a trouble of the
// archive is reported on standard error and does not change the command's result.
void RecordEvents(std::vector<archive::EventRecord> events);

}  // namespace qav::cli
