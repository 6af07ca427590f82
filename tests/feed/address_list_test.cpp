// The address list of qav510 watch and the time between passes.
#include <gtest/gtest.h>

#include "address_list.h"
#include "watch_loop.h"

namespace qav::feed {
namespace {

TEST(AddressList, AddressesAndRangesAscendingEachOnce) {
    // Ranges are expanded, the result sorted and duplicates dropped, so 9,2-4,3 gives 2, 3, 4, 9.
    EXPECT_EQ(ParseAddressList("1,3,5-8"), (std::vector<int>{1, 3, 5, 6, 7, 8}));
    EXPECT_EQ(ParseAddressList("247"), (std::vector<int>{247}));
    EXPECT_EQ(ParseAddressList("9,2-4,3"), (std::vector<int>{2, 3, 4, 9}));
    EXPECT_EQ(ParseAddressList("4-4"), (std::vector<int>{4}));
    // Addresses run from 1 to 247. Empty items, spaces, signs, reversed or open ranges and a
    // second dash are refused.
    for (const char* bad :
         {"", "0", "248", "1,", ",1", "1,,2", "5-3", "1-", "-3", "a", "1 ,2", "1-2-3", "+1"}) {
        EXPECT_FALSE(ParseAddressList(bad).has_value()) << bad;
    }
}

TEST(PassSchedule, AnIntervalFromStartToStartAndALongPassFollowedAtOnce) {
    using namespace std::chrono_literals;
    const auto start = std::chrono::steady_clock::now();
    // The pause is the interval minus the pass time, 1000 - 300 = 700 ms. It is 0 once a pass
    // takes the whole interval or longer.
    EXPECT_EQ(PauseAfterPass(start, start + 300ms, 1000ms), 700ms);
    EXPECT_EQ(PauseAfterPass(start, start + 1000ms, 1000ms), 0ms);
    EXPECT_EQ(PauseAfterPass(start, start + 2500ms, 1000ms), 0ms);
}

}  // namespace
}  // namespace qav::feed
