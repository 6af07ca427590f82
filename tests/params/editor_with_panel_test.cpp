// The editor opened from a connected main panel: online with the relay's firmware, reading everything while
// the panel goes on polling and its one-second display timer goes on ticking.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "c_firmware_dlg.h"
#include "c_icon_button.h"
#include "main_panel_dlg.h"
#include "panel_controls.h"
#include "param_editor_host.h"
#include "scripted_prompt.h"
#include "settings_use.h"
#include "sim_process.h"
#include "temp_dir.h"
#include "widget_check.h"

namespace qav::params {
namespace {

// The panel's profile names the simulator's TCP port, with a generous time-out: the machine may be loaded.
void UseSimulator(settings::SharedSettings& settings, test::SimProcess& sim) {
    settings.Update([&](settings::_tagSTRUCT_SETTINGS& s) {
        const std::u16string port = u"Modbus TCP";
        std::copy(port.begin(), port.end(), s.szPort);
        s.nIpAddress = 0x7F000001;
        s.nTcpPort = sim.TcpPort();
        s.nTimeout = 3000;
        s.nRetries = 2;
    });
}

TEST(EditorWithPanelTest, ReadAllLeavesThePanelLive) {
    // Every reply 25 ms late: the read-all and the poller's passes share a slow line for seconds.
    test::SimProcess sim({"--param", "151=50", "--firmware", "13", "--delay", "25"});
    test::TempDir dir;
    settings::SharedSettings settings(dir / "CPL_QAV510.INI");
    UseSimulator(settings, sim);
    test::ScriptedPrompt prompt;
    panel::CCPL_QAV508Dlg panel(settings, prompt);
    panel.show();
    panel.Controls().connect->click();
    ASSERT_TRUE(panel.IsConnected());
    int ticks = 0;
    QObject::connect(&panel, &panel::CCPL_QAV508Dlg::displayTick, [&] { ++ticks; });

    ParamEditorHost host([&] { return panel.FirmwareVersion(); },
                         [&] {
                             const auto s = settings.Snapshot();
                             return RelayTarget{settings::DevAddress(s), settings::Retries(s)};
                         },
                         prompt, &panel);
    host.Open();
    ASSERT_NE(host.Editor(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompt.Calls().empty(); }, 60000));
    EXPECT_GE(ticks, 2);
    ASSERT_EQ(prompt.Calls().size(), 1u);
    EXPECT_EQ(prompt.Calls()[0].text, QStringLiteral("Процесс чтения параметров из устройства завершен."));
    EXPECT_EQ(host.Editor()->Parameters().ValueText(230), QStringLiteral("13"));
    EXPECT_EQ(host.Editor()->Parameters().ValueText(151), QStringLiteral("50"));
    EXPECT_TRUE(panel.IsConnected());

    // A second press brings the same editor forward.
    CSettDevDlg* first = host.Editor();
    host.Open();
    EXPECT_EQ(host.Editor(), first);
    panel.AllowClose();
    panel.close();
}

// With no relay connected the firmware question comes first: leaving it opens no editor; answering it opens
// one that says in its caption that it works without the relay.
TEST(EditorWithPanelTest, OfflineTheFirmwareQuestionCanBeLeft) {
    test::ScriptedPrompt prompt;
    QWidget owner;
    ParamEditorHost host([] { return 0u; }, [] { return RelayTarget{}; }, prompt, &owner);
    const auto answerQuestion = [](const std::function<void(CFirmwareDlg&)>& answer) {
        QTimer::singleShot(0, [answer] {
            CFirmwareDlg* question = nullptr;
            test::RunEventsUntil(
                [&] {
                    question = qobject_cast<CFirmwareDlg*>(QApplication::activeModalWidget());
                    return question != nullptr;
                },
                5000);
            ASSERT_NE(question, nullptr);
            answer(*question);
        });
    };
    answerQuestion([](CFirmwareDlg& question) { QTest::keyClick(&question, Qt::Key_Escape); });
    host.Open();
    EXPECT_EQ(host.Editor(), nullptr);

    answerQuestion([](CFirmwareDlg& question) {
        question.Versions()->setCurrentIndex(question.Versions()->findText(QStringLiteral("12")));
        for (QPushButton* b : question.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("ОК")) {
                b->click();
            }
        }
    });
    host.Open();
    ASSERT_NE(host.Editor(), nullptr);
    EXPECT_EQ(host.Editor()->windowTitle(),
              QStringLiteral("Параметры КАВ-510 - прибор не подключен, версия микропрограммы 12"));
    EXPECT_TRUE(prompt.Calls().empty());
}

// The editor reads everything over a slow line while the motor runs; STOP pressed on the main panel in the
// middle of it reaches the relay before the read-all ends, and the panel's own input was never held back.
TEST(EditorWithPanelTest, StopDuringAReadAllActsAtOnce) {
    test::SimProcess sim({"--param", "151=50", "--param", "200=1", "--firmware", "13", "--delay", "25"});
    ASSERT_EQ(sim.Command("start"), "ok");
    test::TempDir dir;
    settings::SharedSettings settings(dir / "CPL_QAV510.INI");
    UseSimulator(settings, sim);
    test::ScriptedPrompt prompt;
    panel::CCPL_QAV508Dlg panel(settings, prompt);
    panel.show();
    panel.Controls().connect->click();
    ASSERT_TRUE(panel.IsConnected());
    controls::CIconButton* stop = panel.Controls().stop;
    ASSERT_TRUE(QTest::qWaitFor([&] { return stop->isVisible(); }, 20000));

    ParamEditorHost host([&] { return panel.FirmwareVersion(); },
                         [&] {
                             const auto s = settings.Snapshot();
                             return RelayTarget{settings::DevAddress(s), settings::Retries(s)};
                         },
                         prompt, &panel);
    // The read-all runs in a loop of its own, so the operator's hand is a timer.
    enum class Step { WaitingForReadAll, Pressed, Seen } step = Step::WaitingForReadAll;
    int progressAtPress = 0;
    bool readAllOverWhenSeen = true;
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        CSettDevDlg* editor = host.Editor();
        if (editor == nullptr) {
            return;
        }
        if (step == Step::WaitingForReadAll && editor->ProgressBar()->value() >= 9) {
            step = Step::Pressed;
            progressAtPress = editor->ProgressBar()->value();
            QTest::mouseClick(stop, Qt::LeftButton);
            // The editor's own window waits: neither a second read-all nor a close while this one runs.
            QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("read")), Qt::LeftButton);
            QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
        } else if (step == Step::Pressed && sim.Command("state").find("motor=stopped") != std::string::npos) {
            step = Step::Seen;
            readAllOverWhenSeen = !prompt.Calls().empty() || editor->ProgressBar()->value() == 0;
        }
    });
    hand.start(20);
    host.Open();
    ASSERT_NE(host.Editor(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompt.Calls().empty(); }, 60000));
    hand.stop();
    EXPECT_GE(progressAtPress, 9);
    EXPECT_EQ(step, Step::Seen);
    EXPECT_FALSE(readAllOverWhenSeen);
    ASSERT_EQ(prompt.Calls().size(), 1u);
    EXPECT_EQ(prompt.Calls()[0].text, QStringLiteral("Процесс чтения параметров из устройства завершен."));
    EXPECT_EQ(host.Editor()->Parameters().ValueText(151), QStringLiteral("50"));
    EXPECT_TRUE(host.Editor()->isVisible());
    QTest::qWait(500);
    EXPECT_EQ(prompt.Calls().size(), 1u);  // no second read-all came of the held click
    panel.AllowClose();
    panel.close();
}

}  // namespace
}  // namespace qav::params
