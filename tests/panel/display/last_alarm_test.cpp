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
    const QString alarm = QStringLiteral("14:05:09 13.12.2026\nМаксимальное линейное напряжение, 440 В");
    EXPECT_EQ(last.Text(), QStringLiteral("Последняя авария: ") + alarm);
    last.Cleared(12);  // another alarm's rows leave it active
    EXPECT_EQ(last.Text(), QStringLiteral("Последняя авария: ") + alarm);
    last.Cleared(13);
    EXPECT_EQ(last.Text(), QStringLiteral("Последняя авария (снята): ") + alarm);
    last.Unknown();  // a disconnect later does not change what was seen
    EXPECT_EQ(last.Text(), QStringLiteral("Последняя авария (снята): ") + alarm);

    last.Listed(0, QStringLiteral("Перегрузка"), QStringLiteral("52.0 А"), kAt.addSecs(60));
    EXPECT_EQ(last.Text(), QStringLiteral("Последняя авария: 14:06:09 13.12.2026\nПерегрузка, 52.0 А"));
    last.ClearedAll();
    EXPECT_TRUE(last.Text().startsWith(QStringLiteral("Последняя авария (снята): 14:06:09")));
}

TEST(LastAlarm, ADisconnectWhileActiveDoesNotClaimItCleared) {
    LastAlarm last;
    last.Listed(0, QStringLiteral("Перегрузка"), QStringLiteral("52.0 А"), kAt);
    last.Unknown();
    EXPECT_EQ(last.Text(),
              QStringLiteral("Последняя авария (связь отключена): 14:05:09 13.12.2026\nПерегрузка, 52.0 А"));
    last.ClearedAll();
    EXPECT_TRUE(last.Text().startsWith(QStringLiteral("Последняя авария (связь отключена)")));
}

}  // namespace
}  // namespace qav::panel
