// Setting the simulated relay's clock, its failures, and the restart command.
#include <gtest/gtest.h>

#include "relay_clock.h"
#include "sim_link.h"

namespace qav::params {
namespace {

TEST(BcdTest, EncodesAndDecodesFourDigits) {
    EXPECT_EQ(ToBcd(59), 0x0059);
    EXPECT_EQ(ToBcd(0), 0);
    EXPECT_EQ(ToBcd(2024), 0x2024);
    EXPECT_EQ(FromBcd(0x0059), 59);
    EXPECT_EQ(FromBcd(0x1234), 1234);
}

TEST(RelayClockTest, SetsTheRelaysClockToLocalTime) {
    SimLink link;
    link.Sim().Command("set 85 0x0001");  // the year 2001 on the relay
    EXPECT_EQ(SyncRelayClock(link.Target()), ClockFailure::None);
    const std::string state = link.Sim().Command("state");
    const CivilTime now = NextLocalSecond();
    const std::string year = "clock=" + std::to_string(now.year) + "-";
    EXPECT_NE(state.find(year), std::string::npos) << state;
}

TEST(RelayClockTest, ReportsTheFailureOfTheLastAttempt) {
    SimLink link;
    // A computer clock before 2000: year 0 is written and never matches.
    int boundaries = 0;
    const auto before2000 = [&] {
        ++boundaries;
        CivilTime t = NextLocalSecond();
        t.year = 1999;
        return t;
    };
    const ClockFailure year = SyncRelayClock(link.Target(), before2000);
    EXPECT_EQ(year, ClockFailure::Year);
    EXPECT_EQ(boundaries, 8);
    EXPECT_EQ(ClockFailureText(year), QStringLiteral("Ошибка синхронизации времени.\r\nНесовпадение года."));

    // A relay that stops answering: the first field written fails.
    link.Sim().Command("drop 1");
    const ClockFailure silent = SyncRelayClock(link.Target());
    EXPECT_EQ(silent, ClockFailure::WriteSeconds);
    EXPECT_EQ(ClockFailureText(silent),
              QStringLiteral("Ошибка синхронизации времени.\r\nНевозможно записать секунды в устройство."));
}

TEST(RelayClockTest, TheSecondsMayDifferByOneOnly) {
    SimLink link;
    for (const auto& [shift, expected] : {std::pair{1, ClockFailure::None}, std::pair{-1, ClockFailure::None},
                                          std::pair{2, ClockFailure::Second}}) {
        int calls = 0;
        // The read-back time R is shifted, so the relay's seconds differ from it by -shift; the seconds stay
        // clear of a minute's ends so that only they differ.
        const auto shifted = [&] {
            CivilTime t = NextLocalSecond();
            while (t.second < 3 || t.second > 56) {
                t = NextLocalSecond();
            }
            if (++calls % 2 == 0) {
                t.second += shift;
            }
            return t;
        };
        EXPECT_EQ(SyncAttempt(link.Target(), shifted), expected) << shift;
    }
}

TEST(RelayClockTest, RestartSendsTheCommand) {
    SimLink link;
    RestartRelay(link.Target());
    EXPECT_NE(link.Sim().Command("state").find("answering=0"), std::string::npos);
}

}  // namespace
}  // namespace qav::params
