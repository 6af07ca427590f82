// The line under the alarm list: the last alarm stays readable after the relay cleared it, until the next.
#include <gtest/gtest.h>

#include "last_alarm.h"

namespace qav::panel {
namespace {

const QDateTime kAt(QDate(2026, 12, 13), QTime(14, 5, 9));

TEST(LastAlarm, KeptAfterItClearedUntilTheNextOne) {
    LastAlarm last;
    EXPECT_EQ(last.Text(), QStringLiteral("Последняя авария: нет"));
    last.Listed(13, QStringLiteral("Максимальное линейное напряжение"), QStringLiteral("440 В"), kAt);
    const QString active =
        QStringLiteral("Последняя авария: Максимальное линейное напряжение, 440 В, 14:05:09 13.12.2026");
    EXPECT_EQ(last.Text(), active);
    last.Cleared(12);  // another alarm's rows leave it active
    EXPECT_EQ(last.Text(), active);
    last.Cleared(13);
    EXPECT_EQ(last.Text(), active + QStringLiteral(" (снята)"));
    last.Unknown();  // a disconnect later does not change what was seen
    EXPECT_EQ(last.Text(), active + QStringLiteral(" (снята)"));

    last.Listed(0, QStringLiteral("Перегрузка"), QStringLiteral("52.0 А"), kAt.addSecs(60));
    EXPECT_EQ(last.Text(), QStringLiteral("Последняя авария: Перегрузка, 52.0 А, 14:06:09 13.12.2026"));
    last.ClearedAll();
    EXPECT_TRUE(last.Text().endsWith(QStringLiteral(" (снята)")));
}

TEST(LastAlarm, ADisconnectWhileActiveDoesNotClaimItCleared) {
    LastAlarm last;
    last.Listed(0, QStringLiteral("Перегрузка"), QStringLiteral("52.0 А"), kAt);
    last.Unknown();
    EXPECT_EQ(last.Text(),
              QStringLiteral("Последняя авария: Перегрузка, 52.0 А, 14:05:09 13.12.2026 (связь отключена)"));
    last.ClearedAll();
    EXPECT_FALSE(last.Text().endsWith(QStringLiteral(" (снята)")));
}

}  // namespace
}  // namespace qav::panel
