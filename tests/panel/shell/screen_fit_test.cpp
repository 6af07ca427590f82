// The program on a screen of a given size and scale, as QAV_TEST_SCREEN names them ("2560x1440@2": the
// screen's own pixels, then Qt's scale factor): the small-screen question, the main panel, the traffic window
// and the windows and dialogs the panel opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>

#include "about_dlg.h"
#include "c_data_dlg.h"
#include "c_firmware_dlg.h"
#include "c_sett_dev_dlg.h"
#include "find_device_dlg.h"
#include "initial_dlg.h"
#include "main_panel_dlg.h"
#include "password_dlg.h"
#include "qt_file_chooser.h"
#include "screen_check.h"
#include "scripted_prompt.h"
#include "settings_dlg.h"
#include "shared_settings.h"
#include "temp_dir.h"
#include "traffic_dlg.h"
#include "widget_check.h"
#include "window_fit.h"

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

// The scroll areas of `window` that show a scroll bar: a page wrapped in one to reach what does not fit.
std::vector<std::string> ScrollBarsShown(const QWidget& window) {
    std::vector<std::string> shown;
    for (const QScrollArea* area : window.findChildren<QScrollArea*>()) {
        if (area->isVisibleTo(&window) &&
            (area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible())) {
            shown.push_back(area->objectName().toStdString());
        }
    }
    return shown;
}

// A window opened on this screen: its frame, with room for the title bar the offscreen platform does not
// draw, fits the screen's free area, every control lies inside it, and nothing is reached by scrolling.
void ExpectOpenedFitted(QWidget& window) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const QRect available = window.screen()->availableGeometry();
    const QSize frame = window.frameGeometry().size() +
                        (window.frameGeometry() == window.geometry() ? kWindowFrameAllowance : QSize());
    EXPECT_LE(frame.width(), available.width()) << window.metaObject()->className();
    EXPECT_LE(frame.height(), available.height()) << window.metaObject()->className();
    EXPECT_TRUE(available.contains(window.frameGeometry())) << window.metaObject()->className();
    EXPECT_EQ(test::ControlsOutside(window), std::vector<std::string>{});
    EXPECT_EQ(ScrollBarsShown(window), std::vector<std::string>{});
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

// The program's other windows are made for the screens the start-up question finds comfortable; on a smaller
// one the main panel alone is drawn smaller to fit.
bool ScreenTooSmall() {
    return SmallScreenQuestion(ConfiguredPixels()).has_value();
}

// The dialogs the panel opens, each over the panel that opened it.
class PanelDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        if (ScreenTooSmall()) {
            GTEST_SKIP() << "a screen the start-up question warns of";
        }
    }
    PanelDialogs() : settings(dir / "CPL_QAV510.INI"), panel(settings, prompt) {
        panel.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    ~PanelDialogs() override {
        panel.AllowClose();
        panel.close();
    }
    // Opened over the panel and centred on it.
    void ExpectOverThePanel(QWidget& dialog) {
        ExpectOpenedFitted(dialog);
        const QPoint offset = dialog.frameGeometry().center() - panel.frameGeometry().center();
        // Only the screen's edge may push a dialog off the panel's centre.
        if (panel.screen()->availableGeometry().contains(panel.frameGeometry())) {
            EXPECT_LE(offset.manhattanLength(), 4) << dialog.metaObject()->className();
        }
    }

    test::TempDir dir;
    settings::SharedSettings settings;
    test::ScriptedPrompt prompt;
    CCPL_QAV508Dlg panel;
};

TEST_F(PanelDialogs, SettingsAndSearchOpenFitted) {
    settings::SettingsServices services;
    services.presentPorts = {QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")};
    settings::CSettingsDlg dialog(settings, prompt, services, &panel);
    ExpectOverThePanel(dialog);
    settings::CFindDeviceDlg search(prompt, {}, {Qt::gray, Qt::black, Qt::blue}, &dialog);
    ExpectOpenedFitted(search);
}

TEST_F(PanelDialogs, AboutPasswordAndFirmwareOpenFitted) {
    CAboutDlg about(settings.Snapshot(), prompt, &panel);
    ExpectOverThePanel(about);
    CPasswordDlg password(prompt, PasswordMode::New, &panel);
    ExpectOverThePanel(password);
    params::CFirmwareDlg firmware(5, 15, &panel);
    ExpectOverThePanel(firmware);
}

// The database window: whole on the screen with nothing to scroll to, and as large as the screen allows.
TEST(OnTheScreen, DatabaseWindowOpensFitted) {
    if (ScreenTooSmall()) {
        GTEST_SKIP() << "a screen the start-up question warns of";
    }
    test::TempDir dir;
    settings::SharedSettings settings(dir / "CPL_QAV510.INI");
    test::ScriptedPrompt prompt;
    database::CDataDlg data(
        settings, prompt, dir / "qav_db", [](database::_tagSTRUCT_DATA&) {}, database::DataDlgServices{});
    ExpectOpenedFitted(data);
    EXPECT_GE(data.width(), data.screen()->availableGeometry().width() * 6 / 10);
}

TEST(OnTheScreen, ParameterEditorOpensFitted) {
    if (ScreenTooSmall()) {
        GTEST_SKIP() << "a screen the start-up question warns of";
    }
    test::ScriptedPrompt prompt;
    params::QtFileChooser files(nullptr);
    params::CSettDevDlg editor(
        15, false, [] { return params::RelayTarget{}; }, prompt, files);
    ExpectOpenedFitted(editor);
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
