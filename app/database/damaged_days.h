// Files of the database folder that are not valid days: listed in the database window and asked about once,
// all together, when the operator looks at the window; never asked at start-up, where an unattended panel
// has to connect and record first.
#pragma once

#include <QString>
#include <QStringList>
#include <set>
#include <vector>

#include "history_rules.h"
#include "prompt.h"

namespace qav::database {

// The list's date column for a file that is not a valid day.
QString DamagedDayState(DbVerdict verdict);

// One question for all of `problems`: delete them?
platform::PromptRequest DamagedDaysQuestion(const std::vector<DbListProblem>& problems);

// What the tray says, without waiting for anyone, when damaged files are found.
QString DamagedDaysNotice(const std::vector<DbListProblem>& problems);

// Which damaged files have been told about and asked about, by name, so that each is told once and asked
// once however often the list is refreshed.
class DamagedDays {
public:
    // The files of `problems` not told about yet, now marked told.
    std::vector<DbListProblem> TakeUntold(const std::vector<DbListProblem>& problems);
    // The files of `problems` not asked about yet, now marked asked.
    std::vector<DbListProblem> TakeUnasked(const std::vector<DbListProblem>& problems);

private:
    static std::vector<DbListProblem> TakeNew(const std::vector<DbListProblem>& problems,
                                              std::set<QString>& seen);

    std::set<QString> told_;
    std::set<QString> asked_;
};

}  // namespace qav::database
