/*
 * Builds the texts shown for database files that are not valid days, and keeps by name which of
 * them the operator has already been told and asked about. TakeUntold and TakeUnasked share
 * TakeNew but each keeps its own name set, so telling about a file does not count as asking about
 * it, and the reverse. Both sets only grow.
 */
#include "damaged_days.h"

namespace qav::database {

QString DamagedDayState(DbVerdict verdict) {
    // Only DB_BAD_VERSION gets its own text; every other verdict reads as damaged.
    return verdict == DB_BAD_VERSION ? QStringLiteral("другая версия") : QStringLiteral("поврежден");
}

platform::PromptRequest DamagedDaysQuestion(const std::vector<DbListProblem>& problems) {
    // One line per problem, in the order given, all joined under a single question so the operator
    // answers once for every file.
    QStringList lines;
    for (const DbListProblem& problem : problems) {
        lines << QStringLiteral("\"%1\" (%2)").arg(problem.name, DamagedDayState(problem.verdict));
    }
    return {
        QStringLiteral("Файлы базы данных повреждены или не соответствуют текущей версии программы:\r\n") +
            lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nУдалить их?"),
        QStringLiteral("Ошибка"), platform::PromptIcon::Error, platform::PromptButtons::YesNo, 1};
}

QString DamagedDaysNotice(const std::vector<DbListProblem>& problems) {
    return QStringLiteral("В папке базы данных поврежденных файлов: %1. Они перечислены в окне базы данных.")
        .arg(problems.size());
}

std::vector<DbListProblem> DamagedDays::TakeNew(const std::vector<DbListProblem>& problems,
                                                std::set<QString>& seen) {
    std::vector<DbListProblem> fresh;
    for (const DbListProblem& problem : problems) {
        // set::insert reports true only for a name not already present, so a name that appears
        // twice in one call is also returned once.
        if (seen.insert(problem.name).second) {
            fresh.push_back(problem);
        }
    }
    return fresh;
}

std::vector<DbListProblem> DamagedDays::TakeUntold(const std::vector<DbListProblem>& problems) {
    return TakeNew(problems, told_);
}

std::vector<DbListProblem> DamagedDays::TakeUnasked(const std::vector<DbListProblem>& problems) {
    return TakeNew(problems, asked_);
}

}  // namespace qav::database
