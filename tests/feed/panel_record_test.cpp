// The panel's snapshot as the feed's record.
#include <gtest/gtest.h>

#include "panel_feed.h"

namespace qav::feed {
namespace {

TEST(PanelRecord, ValuesInTheirUnitsOfflineWhenLostNothingWhenDisconnected) {
    PanelSnapshot snapshot;
    snapshot.link = QStringLiteral("/dev/ttyUSB0");
    snapshot.address = 4;
    snapshot.firmware = 15;
    // Raw counts: 523 becomes 52.3 and 1234567 becomes 12345.67, so row 0 is kept in tenths and
    // row 30 in hundredths.
    snapshot.measures[0] = 523;
    snapshot.measures[30] = 1234567;
    snapshot.alarms.set(12);
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_FALSE(PanelRecord(snapshot, now).has_value()) << "not connected: nothing to say";

    snapshot.connected = true;
    std::optional<RelayRecord> record = PanelRecord(snapshot, now);
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->online);
    EXPECT_EQ(record->values[0], 52.3);
    EXPECT_EQ(record->values[30], 12345.67);
    EXPECT_EQ(record->firmware, 15u);
    EXPECT_FALSE(record->alarms.has_value()) << "before the first status read the alarms are not known";

    // A status makes the alarms known, and they then match the bits set in the snapshot, here bit
    // 12 only.
    snapshot.status = 1;
    record = PanelRecord(snapshot, now);
    EXPECT_EQ(record->status, 1);
    EXPECT_EQ(record->alarms, monitor::AlarmSet(1ull << 12));

    // A lost link still gives a record, offline and with an error text, unlike a snapshot that was
    // never connected.
    snapshot.lost = true;
    record = PanelRecord(snapshot, now);
    EXPECT_FALSE(record->online);
    EXPECT_EQ(record->error, QStringLiteral("Связь с устройством потеряна"));
}

}  // namespace
}  // namespace qav::feed
