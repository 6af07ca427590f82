// The database dialog's button images, drawn as vectors: the chart's tools and the recorder's commands.
#pragma once

#include "icon_image.h"

namespace qav::database {

enum class HistoryIcon { Cursor, Zoom, Select, WholeDay, ScrollLeft, ScrollRight, Record, Pause, Stop };

controls::IconImage HistoryIconImage(HistoryIcon icon);

}  // namespace qav::database
