// The main window on the offscreen platform, connected to the relay simulator: what the operator reads,
// the selectors kept in the settings, alarm rows and their reset button, the silent link, disconnecting, the
// settings taken again after the settings dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "c_icon_button.h"
#include "cx_label.h"
#include "cx_led.h"
#include "cx_list_ctrl.h"
#include "main_panel_dlg.h"
#include "recorder.h"
#include "scripted_prompt.h"
#include "settings_store.h"
#include "shell_commands.h"
#include "sim_process.h"
#include "temp_dir.h"
#include "widget_check.h"

namespace qav::panel {
namespace {

using namespace std::chrono_literals;

QString U(const char* text) {
    return QString::fromUtf8(text);
}

bool WaitFor(const std::function<bool()>& condition, int ms = 10000) {
    return QTest::qWaitFor(condition, ms);
}

class MainPanelTest : public ::testing::Test {
protected:
    MainPanelTest() : sim({"--param", "151=50"}), settings(dir / "CPL_QAV510.INI") {
        settings.Update([this](settings::_tagSTRUCT_SETTINGS& s) {
            const std::u16string port = u"Modbus TCP";
            std::copy(port.begin(), port.end(), s.szPort);
            s.nIpAddress = 0x7F000001;
            s.nTcpPort = sim.TcpPort();
            s.nTimeout = 300;
            s.nRetries = 0;
        });
        panel = std::make_unique<CCPL_QAV508Dlg>(settings, prompt);
        panel->show();
    }
    ~MainPanelTest() override {
        panel->AllowClose();
        panel->close();
    }

    const PanelControls& C() const { return panel->Controls(); }
    void ExpectLostThenRecovered(const std::function<void()>& loseLink);
    void Connect() {
        C().connect->click();
        ASSERT_TRUE(panel->IsConnected())
            << (prompt.Calls().empty() ? "" : prompt.Calls()[0].text.toStdString());
    }

    qav::test::TempDir dir;
    qav::test::SimProcess sim;
    settings::SharedSettings settings;
    qav::test::ScriptedPrompt prompt;
    std::unique_ptr<CCPL_QAV508Dlg> panel;
};

TEST_F(MainPanelTest, ShowsTheRelayLive) {
    sim.Command("set 45 231");
    sim.Command("set 48 402");
    sim.Command("set 56 499");
    sim.Command("set 69 5000");
    sim.Command("set 70 65516");
    sim.Command("set 57 900");
    EXPECT_EQ(C().connect->text(), U("Подключиться"));
    // Nothing is read yet: nothing reads as a measurement.
    EXPECT_EQ(C().phaseCurrent[0]->Text(), U("—"));
    EXPECT_EQ(C().relayClock->Text(), U("—"));
    EXPECT_EQ(C().rate->Text(), U("—"));
    EXPECT_EQ(C().connectionTime->Text(), U("—"));
    EXPECT_EQ(C().baud->Text(), U("Modbus TCP"));
    Connect();
    EXPECT_EQ(C().connect->text(), U("Отключиться"));
    EXPECT_EQ(C().linkStatus->Text(), U("Подключен"));
    EXPECT_TRUE(panel->windowTitle().contains(U("Адрес [1] - Версия микропрограммы [15]")));
    EXPECT_FALSE(C().settings->isEnabled());
    EXPECT_TRUE(C().journal->isEnabled());

    EXPECT_TRUE(WaitFor([&] { return C().phaseVoltage[0]->Text() == U("231 В"); }));
    EXPECT_TRUE(WaitFor([&] { return C().lineVoltage[0]->Text() == U("402 В"); }));
    EXPECT_TRUE(WaitFor([&] { return C().frequency->Text() == U("49.9 Гц"); }));
    EXPECT_TRUE(WaitFor([&] { return C().sensor1->Text() == U("Откл."); }));
    EXPECT_TRUE(WaitFor([&] { return C().sensor2->Text() == U("-20 *C"); }));
    EXPECT_TRUE(WaitFor([&] { return C().untilReclose->Text() == U("Нет"); }));
    EXPECT_TRUE(C().phaseCurrent[0]->Text().endsWith(U(" А")));
    EXPECT_TRUE(WaitFor(
        [&] { return C().rate->Text().endsWith(U(" пар./сек")) && !C().rate->Text().startsWith("0.00"); },
        3000));
    EXPECT_TRUE(WaitFor([&] { return C().connectionTime->Text() != U("00 : 00 : 00"); }, 3000));
    // Remote control is forbidden by default: the motor picture stays in place of the buttons.
    EXPECT_FALSE(C().start->isVisible());
    EXPECT_TRUE(prompt.Calls().empty());

    C().connect->click();
    EXPECT_FALSE(panel->IsConnected());
    // Disconnected, every value, the relay's clock, the rate and the connection time are unknown.
    for (const CXLabel* label :
         {C().phaseVoltage[0], C().phaseCurrent[1], C().untilReclose, C().frequency, C().sensor2, C().heating,
          C().powerValue[0], C().relayClock, C().rate, C().connectionTime}) {
        EXPECT_EQ(label->Text(), U("—"));
    }
    QTest::qWait(1200);  // a display tick passes without bringing them back
    EXPECT_EQ(C().rate->Text(), U("—"));
    EXPECT_EQ(C().connectionTime->Text(), U("—"));
    EXPECT_EQ(C().linkStatus->Text(), U("Отключен"));
    EXPECT_FALSE(panel->windowTitle().contains(U("Адрес")));
    EXPECT_TRUE(C().settings->isEnabled());
}

TEST_F(MainPanelTest, PowerSelectorsAreKept) {
    EXPECT_EQ(C().powerSelector[0]->currentIndex(), 0);
    EXPECT_EQ(C().powerSelector[2]->currentIndex(), 2);
    C().powerSelector[1]->setCurrentIndex(15);
    EXPECT_EQ(settings.Snapshot().nPowerView[1], 15);
    const auto stored = settings::LoadSettings(settings.Profile());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->nPowerView[1], 15);

    sim.Command("set 66 870");  // cos phi of phase 1
    Connect();
    EXPECT_TRUE(WaitFor([&] { return C().powerValue[1]->Text() == U("0.87"); }));
    EXPECT_TRUE(WaitFor([&] { return C().powerValue[0]->Text().endsWith(U("кВА/ч")); }));
}

TEST_F(MainPanelTest, AlarmRowsAndTheirReset) {
    sim.Command("set 200 1");  // remote control allowed
    Connect();
    EXPECT_TRUE(WaitFor([&] { return C().start->isVisible() && C().stop->isVisible(); }));
    EXPECT_FALSE(C().motorPicture->isVisible());

    sim.Command("alarm 12 380");
    sim.Command("alarm 13 440");
    ASSERT_TRUE(WaitFor([&] { return C().alarmList->rowCount() == 2; }));
    EXPECT_EQ(C().alarmList->ItemText(0, 0), U("Максимальное линейное напряжение"));
    EXPECT_EQ(C().alarmList->ItemText(0, 1), U("Umax"));
    EXPECT_EQ(C().alarmList->ItemText(0, 2), U("440 В"));
    EXPECT_EQ(C().alarmList->ItemText(1, 2), U("380 В"));
    EXPECT_TRUE(WaitFor([&] { return C().alarmReset->isVisible(); }));

    EXPECT_TRUE(C().lastAlarm->Text().startsWith(U("Последняя авария: ")));
    EXPECT_TRUE(C().lastAlarm->Text().endsWith(U("\nМаксимальное линейное напряжение, 440 В")));

    C().alarmReset->click();
    EXPECT_TRUE(WaitFor([&] { return C().alarmList->rowCount() == 0 && !C().alarmReset->isVisible(); }));
    // The list is empty, and the line under it still tells what happened, and that it cleared.
    EXPECT_TRUE(C().lastAlarm->Text().startsWith(U("Последняя авария (снята): ")));
    EXPECT_TRUE(C().lastAlarm->Text().endsWith(U("\nМаксимальное линейное напряжение, 440 В")));
    EXPECT_TRUE(prompt.Calls().empty());
}

// The panel scales to its window with its aspect kept: at the size of a small screen and of a large one every
// control lies inside the window, and the values grow with the window.
TEST_F(MainPanelTest, ScalesToItsWindow) {
    const auto outsideAt = [&](QSize size) {
        panel->resize(size);
        QCoreApplication::processEvents();
        return qav::test::ControlsOutside(*panel);
    };
    const std::vector<std::string> none;
    EXPECT_EQ(outsideAt(QSize(1008, 690)), none);
    const qreal small = C().phaseVoltage[0]->font().pointSizeF();
    const int smallButton = C().exit->height();
    EXPECT_EQ(outsideAt(QSize(2544, 1380)), none);
    EXPECT_GT(C().phaseVoltage[0]->font().pointSizeF(), 2 * small);
    EXPECT_GT(C().exit->height(), 2 * smallButton);
    EXPECT_EQ(outsideAt(QSize(800, 560)), none);
}

// The simulator's auto-reclose and external input reach their indicators and the time-to-reclose display.
TEST_F(MainPanelTest, AutoRecloseAndExternalInputIndicators) {
    sim.Command("set 196 30");
    sim.Command("start");
    Connect();
    sim.Command("input on");
    EXPECT_TRUE(WaitFor([&] { return C().externalInput->State() == 1; }));
    sim.Command("trip 0 520");
    EXPECT_TRUE(WaitFor([&] { return C().autoReclose->State() == 1; }));
    EXPECT_TRUE(WaitFor([&] {
        const QString text = C().untilReclose->Text();
        return text.endsWith(U(" сек")) && text.section(QLatin1Char(' '), 0, 0).toInt() > 20;
    }));
    sim.Command("reset");
    sim.Command("input off");
    EXPECT_TRUE(WaitFor([&] { return C().autoReclose->State() == 0 && C().externalInput->State() == 0; }));
    EXPECT_TRUE(WaitFor([&] { return C().untilReclose->Text() == U("Нет"); }));
}

// The link lost: values not available instead of zeros, the lost link's alarm row, the state and the stopped
// connection clock, and records without the link; then the link comes back by itself and the panel fills
// again.
void MainPanelTest::ExpectLostThenRecovered(const std::function<void()>& loseLink) {
    const auto snapshot =
        database::MonitorSnapshot(panel->Measures(), C().alarmList->Marks(), panel->Connection());
    const auto record = [&snapshot] {
        database::_tagSTRUCT_DATA r;
        snapshot(r);
        return r;
    };
    sim.Command("set 45 231");
    Connect();
    ASSERT_TRUE(WaitFor([&] { return C().phaseVoltage[0]->Text() == U("231 В"); }));
    // Recorded as measured once every block has been read, not before.
    EXPECT_TRUE(WaitFor([&] { return record().nLink == 1; }));
    loseLink();
    ASSERT_TRUE(WaitFor([&] { return C().linkStatus->Text().startsWith(U("Нет связи")); }, 15000));
    // Recorded now, the cleared values must not pass for measured zeros.
    const database::_tagSTRUCT_DATA lost = record();
    EXPECT_EQ(lost.nLink, 0);
    EXPECT_EQ(lost.nValue[15], 0);
    EXPECT_EQ(C().phaseVoltage[0]->Text(), U("—"));
    EXPECT_EQ(C().frequency->Text(), U("—"));
    EXPECT_EQ(C().relayClock->Text(), U("—"));
    ASSERT_GE(C().alarmList->rowCount(), 1);
    EXPECT_EQ(C().alarmList->ItemText(0, 0), U("Связь с устройством потеряна"));
    // The connection clock stands still from the loss up to the tick that finds the link back.
    const QString clock = C().connectionTime->Text();
    std::vector<QString> clockUntilBack;
    bool back = false;
    const QMetaObject::Connection watching = QObject::connect(panel.get(), &CCPL_QAV508Dlg::displayTick, [&] {
        if (!back) {
            clockUntilBack.push_back(C().connectionTime->Text());
            back = C().linkStatus->Text() == U("Подключен");
        }
    });
    EXPECT_TRUE(WaitFor(
        [&] {
            return C().linkStatus->Text().contains(U("повтор через")) ||
                   C().linkStatus->Text().contains(U("подключение"));
        },
        5000));
    EXPECT_TRUE(panel->IsConnected());

    sim.Command("set 45 232");
    EXPECT_TRUE(WaitFor([&] { return C().phaseVoltage[0]->Text() == U("232 В"); }, 30000));
    EXPECT_TRUE(WaitFor([&] { return C().linkStatus->Text() == U("Подключен"); }, 3000));
    QObject::disconnect(watching);
    ASSERT_TRUE(back);
    EXPECT_EQ(clockUntilBack, std::vector<QString>(clockUntilBack.size(), clock));
    EXPECT_TRUE(WaitFor([&] { return record().nLink == 1; }));
    EXPECT_EQ(C().alarmList->rowCount(), 0);
    EXPECT_TRUE(WaitFor([&] { return C().connectionTime->Text() != clock; }, 3000));
    EXPECT_TRUE(prompt.Calls().empty());
}

TEST_F(MainPanelTest, ClosedConnectionShowsTheLossAndReconnects) {
    ExpectLostThenRecovered([&] {
        // The link tells at once that the relay closed the connection, so the first display tick after a read
        // failed on it declares the loss: the watchdog is not left to run down.
        bool failedBefore = false;
        int ticksNotDeclaring = 0;
        const QMetaObject::Connection counting =
            QObject::connect(panel.get(), &CCPL_QAV508Dlg::displayTick, [&] {
                if (failedBefore && !C().linkStatus->Text().startsWith(U("Нет связи"))) {
                    ++ticksNotDeclaring;
                }
                failedBefore = panel->Connection().link.linkActivity.load() == 0;
            });
        sim.Command("close");
        EXPECT_TRUE(WaitFor([&] { return C().linkStatus->Text().startsWith(U("Нет связи")); }, 15000));
        QObject::disconnect(counting);
        EXPECT_EQ(ticksNotDeclaring, 0);
    });
}

TEST_F(MainPanelTest, SilentRelayShowsTheLossAndRecovers) {
    ExpectLostThenRecovered([&] { sim.Command("silence 12"); });
}

TEST_F(MainPanelTest, DisconnectingWhileLostKeepsTheIdleDefaults) {
    Connect();
    sim.Command("close");
    ASSERT_TRUE(WaitFor([&] { return C().linkStatus->Text().startsWith(U("Нет связи")); }, 15000));
    C().connect->click();
    EXPECT_FALSE(panel->IsConnected());
    EXPECT_EQ(C().linkStatus->Text(), U("Отключен"));
    EXPECT_EQ(C().phaseVoltage[0]->Text(), U("—"));
    EXPECT_EQ(C().alarmList->rowCount(), 0);
    QTest::qWait(2500);  // no attempt comes after the operator disconnected
    EXPECT_EQ(C().linkStatus->Text(), U("Отключен"));
    EXPECT_FALSE(panel->IsConnected());
}

TEST_F(MainPanelTest, RefusedConnectionSaysWhy) {
    sim.Stop();
    C().connect->click();
    EXPECT_FALSE(panel->IsConnected());
    ASSERT_EQ(prompt.Calls().size(), 1u);
    EXPECT_EQ(prompt.Calls()[0].text, U("TCP/IP - Невозможно подключиться к IP:127.0.0.1 узлу"));
    EXPECT_EQ(C().connect->text(), U("Подключиться"));
}

TEST_F(MainPanelTest, TakesTheTopMostFlagAndTheSpeedOnceTheSettingsDialogCloses) {
    ShellHooks hooks;
    hooks.settingsServices = [](const QString&) {
        settings::SettingsServices services;
        services.presentPorts = {QStringLiteral("ttyS0")};
        services.applyAutostart = [](bool) {};
        return services;
    };
    ShellCommands commands(
        settings, prompt, [] { return std::optional<QString>(); }, panel.get(), hooks);
    // As the program wires them.
    QObject::connect(&commands, &ShellCommands::settingsClosed, panel.get(), &CCPL_QAV508Dlg::ApplySettings);
    ASSERT_FALSE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_EQ(C().baud->Text(), U("Modbus TCP"));

    QTimer::singleShot(0, [&commands] {
        const settings::CSettingsDlg::Controls& c = commands.OpenSettings()->Widgets();
        c.port->setCurrentIndex(0);
        c.baud->setCurrentIndex(1);
        c.topMost->setChecked(true);
        c.save->click();
        c.close->click();
    });
    commands.Settings();
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(C().baud->Text(), U("19200 бит/сек"));
    EXPECT_TRUE(prompt.Calls().empty());
}

}  // namespace
}  // namespace qav::panel
