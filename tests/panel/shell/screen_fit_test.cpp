// The program on a screen of a given size and scale, as QAV_TEST_SCREEN names them ("2560x1440@2": the
// screen's own pixels, then Qt's scale factor): the small-screen question, the main panel and the traffic
// window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <cstdlib>

#include "initial_dlg.h"
#include "main_panel_dlg.h"
#include "screen_check.h"
#include "scripted_prompt.h"
#include "shared_settings.h"
#include "temp_dir.h"
#include "traffic_dlg.h"
#include "widget_check.h"

namespace qav::panel {
namespace {

struct TestScreen {
    QSize pixels;
    int scale = 0;
};

TestScreen ConfiguredScreen() {
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)@(\\d+)$"))
                                              .match(qEnvironmentVariable("QAV_TEST_SCREEN"));
    if (!match.hasMatch()) {
        return {};
    }
    return {QSize(match.captured(1).toInt(), match.captured(2).toInt()), match.captured(3).toInt()};
}

QSize ConfiguredPixels() {
    return ConfiguredScreen().pixels;
}

// Guards the other tests: a platform that ignored the configuration would test some other screen.
TEST(OnTheScreen, IsTheOneConfigured) {
    const TestScreen configured = ConfiguredScreen();
    ASSERT_TRUE(configured.pixels.isValid()) << "QAV_TEST_SCREEN names no screen";
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->size(), configured.pixels / configured.scale);
    EXPECT_EQ(screen->devicePixelRatio(), configured.scale);
}

// The question counts the screen's own pixels, not the scaled desktop's, and names them.
TEST(OnTheScreen, SmallScreenQuestion) {
    test::TempDir root;
    test::WriteBytes(root / "qav_settings", "x");  // the start ends at the folders, right after the question
    test::ScriptedPrompt prompt;
    prompt.Script({platform::PromptAnswer::Yes});
    CInitialDlg splash(prompt, root.Path());
    EXPECT_FALSE(splash.Run());

    std::vector<platform::PromptRequest> expected;
    if (const auto question = SmallScreenQuestion(ConfiguredPixels())) {
        expected.push_back(*question);
    }
    expected.push_back({QStringLiteral("Невозможно создать каталог настроек КАВ-510"),
                        QStringLiteral("Ошибка"), platform::PromptIcon::Error});
    EXPECT_EQ(prompt.Calls(), expected);
}

// A window opened on this screen: its frame fits the screen's free area and every control lies inside it.
void ExpectOpenedFitted(QWidget& window) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize available = window.screen()->availableGeometry().size();
    const QSize frame = window.frameGeometry().size();
    EXPECT_LE(frame.width(), available.width());
    EXPECT_LE(frame.height(), available.height());
    EXPECT_EQ(test::ControlsOutside(window), std::vector<std::string>{});
}

TEST(OnTheScreen, MainPanelOpensFitted) {
    test::TempDir dir;
    settings::SharedSettings settings(dir / "CPL_QAV510.INI");
    test::ScriptedPrompt prompt;
    CCPL_QAV508Dlg panel(settings, prompt);
    ExpectOpenedFitted(panel);
    panel.AllowClose();
    panel.close();
}

TEST(OnTheScreen, TrafficWindowOpensFitted) {
    CTrafficDlg traffic;
    ExpectOpenedFitted(traffic);
}

}  // namespace
}  // namespace qav::panel

// The platform and the scale are set before the application starts: the offscreen platform with the named
// screen's configuration file (written by the build), and Qt's scale factor.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const qav::panel::TestScreen screen = qav::panel::ConfiguredScreen();
    if (screen.pixels.isValid()) {
        const std::string config = std::string(QAV_SCREEN_CONFIGS) + "/screen_" +
                                   std::to_string(screen.pixels.width()) + "x" +
                                   std::to_string(screen.pixels.height()) + ".json";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
        setenv("QT_SCALE_FACTOR", std::to_string(screen.scale).c_str(), 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
