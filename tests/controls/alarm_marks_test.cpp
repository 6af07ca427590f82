// Which alarms the alarm list shows, and whether rows were added since the last clearing.
#include <gtest/gtest.h>

#include "alarm_marks.h"

namespace qav::monitor {
namespace {

TEST(AlarmMarks, RowsAddedFlag) {
    AlarmMarks marks;
    EXPECT_EQ(marks.SetMark(40), 0);
    EXPECT_FALSE(marks.HasMarks());
    EXPECT_EQ(marks.SetMark(39), 1);
    EXPECT_TRUE(marks.IsMarked(39));
    marks.ClearMark(39);
    EXPECT_FALSE(marks.IsMarked(39));
    EXPECT_TRUE(marks.HasMarks());
    marks.ClearMarks();
    EXPECT_FALSE(marks.HasMarks());
}

}  // namespace
}  // namespace qav::monitor
