// The editor opened from a connected main panel: online with the relay's firmware, reading everything while
// the panel goes on polling and its one-second display timer goes on ticking.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "c_firmware_dlg.h"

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

TEST(EditorWithPanelTest, ReadAllLeavesThePanelLive) {
    // Every reply 25 ms late: the read-all and the poller's passes share a slow line for seconds.
    test::SimProcess sim({"--param", "151=50", "--firmware", "13", "--delay", "25"});
    test::TempDir dir;
    settings::SharedSettings settings(dir / "CPL_QAV510.INI");
    settings.Update([&](settings::_tagSTRUCT_SETTINGS& s) {
        const std::u16string port = u"Modbus TCP";
        std::copy(port.begin(), port.end(), s.szPort);
        s.nIpAddress = 0x7F000001;
        s.nTcpPort = sim.TcpPort();
        s.nTimeout = 3000;  // generous: the machine may be loaded
        s.nRetries = 2;
    });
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

}  // namespace
}  // namespace qav::params
