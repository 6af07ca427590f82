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

TEST(RelayClockTest, ComparesFieldByFieldWithTheSecondsWithinOne) {
    const CivilTime r{2026, 12, 11, 15, 30, 20};
    const struct {
        CivilTime relay;
        ClockFailure expected;
    } cases[] = {
        {{2026, 12, 11, 15, 30, 20}, ClockFailure::None},
        {{2026, 12, 11, 15, 30, 21}, ClockFailure::None},
        {{2026, 12, 11, 15, 30, 19}, ClockFailure::None},
        {{2026, 12, 11, 15, 30, 22}, ClockFailure::Second},
        {{2026, 12, 11, 15, 30, 18}, ClockFailure::Second},
        {{2026, 12, 11, 15, 31, 20}, ClockFailure::Minute},
        {{2026, 12, 11, 16, 31, 20}, ClockFailure::Hour},
        {{2026, 12, 12, 15, 30, 20}, ClockFailure::Day},
        {{2026, 1, 11, 15, 30, 20}, ClockFailure::Month},
        {{2000, 1, 1, 0, 0, 0}, ClockFailure::Year},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareClock(c.relay, r), c.expected) << c.relay.minute << ":" << c.relay.second;
    }
}

TEST(RelayClockTest, AReadBackOutsideTheSecondFailsTheAttempt) {
    SimLink link;
    // The relay reads back R or, when the read came quickly, R - 1; a read-back time R shifted by -1 passes
    // either way, one shifted by 3 fails either way.
    for (const auto& [shift, expected] :
         {std::pair{-1, ClockFailure::None}, std::pair{3, ClockFailure::Second}}) {
        int calls = 0;
        const auto shifted = [&] {
            CivilTime t = NextLocalSecond();
            while (t.second < 5 || t.second > 53) {  // clear of a minute's ends, so that only seconds differ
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
