// The small-screen question.
#include "screen_check.h"

#include <gtest/gtest.h>

namespace qav::panel {
namespace {

// Asked when the width is under 1024 or the height under 768. One large side, as in 2560 x 700,
// does not prevent it, and a zero size is asked about too.
TEST(ScreenCheck, AskedWhenEitherSideIsSmaller) {
    struct Case {
        QSize screen;
        bool asked;
    };
    const Case cases[] = {
        {{1024, 768}, false}, {{1920, 1080}, false}, {{1280, 720}, true}, {{1023, 768}, true},
        {{1024, 767}, true},  {{800, 600}, true},    {{2560, 700}, true}, {{0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.width() << "x" << c.screen.height());
        EXPECT_EQ(SmallScreenQuestion(c.screen).has_value(), c.asked);
    }
}

TEST(ScreenCheck, Question) {
    const auto q = SmallScreenQuestion({1280, 720});
    ASSERT_TRUE(q.has_value());
    // The text names the measured size, then the needed 1024 x 768, with paragraphs separated by
    // \r\n\n.
    EXPECT_EQ(q->text, QStringLiteral("Внимание: текущее разрешение экрана (1280 x 720).\r\n\nДля комфортной "
                                      "работы необходимо разрешение (1024 x 768).\r\n\nВы всеравно хотите "
                                      "запустить программу?"));
    EXPECT_EQ(q->caption, QStringLiteral("Ошибка"));
    // A warning with Yes and No buttons, even though the caption reads Ошибка.
    EXPECT_EQ(q->icon, platform::PromptIcon::Warning);
    EXPECT_EQ(q->buttons, platform::PromptButtons::YesNo);
}

}  // namespace
}  // namespace qav::panel
