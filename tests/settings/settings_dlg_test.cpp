// The settings dialog on the offscreen platform: its lists and rules, saving into the profile, a saved
// profile that reaches a relay, the defaults, the password and the search's hand-over.
#include "settings_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "QAV508DLL.h"
#include "cx_led.h"
#include "scripted_prompt.h"
#include "settings_store.h"
#include "settings_use.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::settings {
namespace {

using platform::PromptAnswer;
using platform::PromptIcon;

// Holds a settings profile in a temporary directory. Its service stubs record what the dialog asks
// of them and return the values a test sets beforehand.
struct Fixture {
    test::TempDir dir;
    // Declared after dir, so the directory exists before the profile path is used.
    SharedSettings settings{dir / "CPL_QAV510.INI"};
    test::ScriptedPrompt prompt;
    std::vector<bool> autostarts;
    std::optional<SearchResult> found;
    std::vector<QString> searchedPorts;
    std::optional<QString> newPassword;
    QColor pickedColor = Qt::red;

    // The given ports are reported as present. Colour picking returns pickedColor, the search
    // records its ports and returns found, a new password returns newPassword, and each autostart
    // call is recorded.
    SettingsServices Services(QStringList ports = {}) {
        SettingsServices s;
        s.presentPorts = std::move(ports);
        s.chooseColor = [this](const QColor&, QWidget*) { return std::optional(pickedColor); };
        s.search = [this](const std::vector<QString>& searched, const DialogColors&, QWidget*) {
            searchedPorts = searched;
            return found;
        };
        s.askNewPassword = [this](QWidget*) { return newPassword; };
        s.applyAutostart = [this](bool on) { autostarts.push_back(on); };
        return s;
    }
    // Reads the profile back from disk. If nothing can be loaded, the result is a
    // value-initialised record.
    _tagSTRUCT_SETTINGS Stored() const {
        return LoadSettings(settings.Profile()).value_or(_tagSTRUCT_SETTINGS{});
    }
};

QStringList Entries(const QComboBox* list) {
    QStringList entries;
    for (int k = 0; k < list->count(); ++k) {
        entries << list->itemText(k);
    }
    return entries;
}

// Built with an explicit length from the UTF-16 view that PortText returns.
QString Port(const _tagSTRUCT_SETTINGS& s) {
    const std::u16string_view port = PortText(s);
    return QString::fromUtf16(port.data(), static_cast<qsizetype>(port.size()));
}

TEST(SettingsDlg, WithoutSerialPortsOnlyModbusTcpAndSavingSelectsAscii) {
    Fixture f;
    CSettingsDlg dialog(f.settings, f.prompt, f.Services());
    const auto& c = dialog.Widgets();
    // With no present serial ports, Modbus TCP is the only entry.
    EXPECT_EQ(Entries(c.port), QStringList{"Modbus TCP"});
    EXPECT_EQ(c.port->currentText(), "Modbus TCP");
    // Every serial-only control is disabled, while the IP and TCP port fields stay enabled.
    for (QWidget* serial :
         std::initializer_list<QWidget*>{c.search, c.baud, c.dataBits, c.parity, c.stopBits, c.protocol}) {
        EXPECT_FALSE(serial->isEnabled());
    }
    EXPECT_TRUE(c.ip[0]->isEnabled());
    EXPECT_TRUE(c.tcpPort->isEnabled());
    EXPECT_EQ(c.protocol->currentText(), "ASCII");

    c.save->click();
    const _tagSTRUCT_SETTINGS stored = f.Stored();
    // Saving under Modbus TCP stores protocol 1, the ASCII entry.
    EXPECT_EQ(stored.nProtocol, 1);
    EXPECT_EQ(Port(stored), "Modbus TCP");
    EXPECT_EQ(stored, f.settings.Snapshot()) << "the whole record is stored";
    // Saving applies the autostart setting once, with its current value.
    EXPECT_EQ(f.autostarts, std::vector<bool>{false});
    EXPECT_TRUE(f.prompt.Calls().empty());
}

TEST(SettingsDlg, ListsPortsAndKeepsATypedPathThatStillExists) {
    Fixture f;
    test::SimProcess sim({}, test::SimProcess::Serial::kRtu);
    const QString typed = QString::fromStdString(sim.SerialPath());
    // The saved port is the simulator's path, which is not among the present ports.
    f.settings.Update([&typed](_tagSTRUCT_SETTINGS& s) { typed.toStdU16String().copy(s.szPort, 259); });
    {
        CSettingsDlg dialog(f.settings, f.prompt, f.Services({"ttyS0", "ttyUSB0"}));
        // An existing saved path is listed after the present ports and before Modbus TCP, and it
        // is selected.
        EXPECT_EQ(Entries(dialog.Widgets().port), (QStringList{"ttyS0", "ttyUSB0", typed, "Modbus TCP"}));
        EXPECT_EQ(dialog.Widgets().port->currentText(), typed);
        EXPECT_TRUE(dialog.Widgets().search->isEnabled());
        EXPECT_FALSE(dialog.Widgets().tcpPort->isEnabled());
    }
    f.settings.Update([](_tagSTRUCT_SETTINGS& s) { std::u16string(u"COM3").copy(s.szPort, 5); });
    CSettingsDlg dialog(f.settings, f.prompt, f.Services({"ttyS0"}));
    EXPECT_EQ(Entries(dialog.Widgets().port), (QStringList{"ttyS0", "Modbus TCP"}));
    // A saved port that no longer exists is dropped from the list, and the first entry is
    // selected.
    EXPECT_EQ(dialog.Widgets().port->currentText(), "ttyS0") << "a port no longer present: the first entry";
}

TEST(SettingsDlg, ProtocolChoosesDataBits) {
    Fixture f;
    CSettingsDlg dialog(f.settings, f.prompt, f.Services({"ttyS0"}));
    const auto& c = dialog.Widgets();
    const std::pair<int, QString> steps[] = {{1, "7"}, {0, "8"}, {1, "7"}};
    for (const auto& [protocol, bits] : steps) {
        c.protocol->setCurrentIndex(protocol);
        // activated is emitted by hand because setCurrentIndex alone does not emit it. The data
        // bits follow: index 1 gives 7 and index 0 gives 8.
        emit c.protocol->activated(protocol);
        EXPECT_EQ(c.dataBits->currentText(), bits);
    }
}

TEST(SettingsDlg, ASavedSerialProfileReachesTheRelay) {
    Fixture f;
    test::SimProcess sim({"--baud", "19200", "--address", "5"}, test::SimProcess::Serial::kRtu);
    {
        CSettingsDlg dialog(f.settings, f.prompt, f.Services({"ttyS0"}));
        const auto& c = dialog.Widgets();
        // A typed path, not one of the listed entries.
        c.port->setEditText(QString::fromStdString(sim.SerialPath()));  // typed by the operator
        // Index 1 is 19200, the speed the simulator was started with.
        c.baud->setCurrentIndex(1);
        c.address->setValue(5);
        c.timeout->setValue(700);
        c.retries->setValue(1);
        c.save->click();
    }
    const _tagSTRUCT_SETTINGS s = f.Stored();
    EXPECT_EQ(Port(s), QString::fromStdString(sim.SerialPath()));
    EXPECT_EQ(s.nBaudIndex, 1);
    EXPECT_EQ(s.nProtocol, 0);
    EXPECT_EQ(s.nDevAddress, 5);
    EXPECT_EQ(s.nTimeout, 700);
    EXPECT_EQ(s.nRetries, 1);

    // The stored record drives the library as the program would: protocol, timeout, opening the
    // port, line setup, then a read from the saved address.
    DLL_SetIOProtocol(static_cast<uint32_t>(Protocol(s)));
    DLL_SetIOTimeout(Timeout(s));
    const std::u16string port(PortText(s));
    ASSERT_EQ(COM_Open(port.c_str()), 0);
    ASSERT_EQ(COM_Setup(BaudIndex(s), DataBitsIndex(s), ParityIndex(s), StopBitsIndex(s)), 0);
    uint8_t reply[10] = {};
    // Two registers requested; the expected 4 matches two 16-bit registers. The second reply byte
    // is compared with dll_nID.
    EXPECT_EQ(MODBUS_Read03(DevAddress(s), 0, 2, reply, sizeof reply, Retries(s)), 4);
    EXPECT_EQ(reply[1], dll_nID);
    COM_Close();
}

// Pixels drawn in exactly the theme's text colour: the text of a control that takes input.
int TextPixels(QWidget* widget, const QColor& text) {
    // Counts pixels whose RGB equals the text colour exactly. Text drawn in any other colour, such
    // as a disabled one, adds nothing.
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y).rgb() == text.rgb();
        }
    }
    return count;
}

TEST(SettingsDlg, DisabledControlsLookDisabledInTheStylishTheme) {
    Fixture f;
    CSettingsDlg dialog(f.settings, f.prompt, f.Services({"ttyS0"}));
    const auto& c = dialog.Widgets();
    // The stylish theme is the default, and only it colours the controls with these colours.
    ASSERT_TRUE(c.themeStylish->isChecked());
    dialog.show();
    const QColor text = dialog.Colors().text;
    // Switching the port entry changes which controls are enabled.
    c.port->setCurrentText("ttyS0");
    EXPECT_GT(TextPixels(c.baud, text), 0) << "the speed list for a serial port";
    EXPECT_GT(TextPixels(c.search, text), 0) << "the search for a serial port";
    c.port->setCurrentText("Modbus TCP");
    ASSERT_FALSE(c.baud->isEnabled());
    EXPECT_EQ(TextPixels(c.baud, text), 0) << "the speed list under Modbus TCP";
    EXPECT_EQ(TextPixels(c.search, text), 0) << "the search under Modbus TCP";
    // The password flags are disabled while no password is set.
    ASSERT_FALSE(c.passwordFlags[0]->isEnabled());
    EXPECT_EQ(TextPixels(c.passwordFlags[0], text), 0) << "a password flag without a password";
    c.password->setChecked(true);
    EXPECT_GT(TextPixels(c.passwordFlags[0], text), 0) << "a password flag with a password";
}

TEST(SettingsDlg, ColoursAreSavedOnlyWithTheStylishTheme) {
    Fixture f;
    const _tagSTRUCT_SETTINGS defaults = f.settings.Snapshot();
    CSettingsDlg dialog(f.settings, f.prompt, f.Services());
    const auto& c = dialog.Widgets();
    ASSERT_TRUE(c.themeStylish->isChecked());
    // The stub chooser returns red.
    c.colorBack->click();
    EXPECT_EQ(dialog.Colors().back, QColor(Qt::red));
    // The plain theme disables the colour buttons.
    c.themePlain->click();
    EXPECT_FALSE(c.colorBack->isEnabled());
    c.save->click();
    // Saving under the plain theme keeps the record's colour, not the red that was picked.
    EXPECT_EQ(f.Stored().nColorBack, defaults.nColorBack) << "the plain theme keeps the record's colours";
    EXPECT_EQ(f.Stored().nTheme, 0);

    // Returning to the stylish theme shows the restart notice and reloads the record's colours,
    // dropping the picked red.
    c.themeStylish->click();
    EXPECT_EQ(f.prompt.Calls().back(),
              (platform::PromptRequest{"Настройки интерфейса вступят в силу после перезапуска программы.",
                                       "КАВ-510", PromptIcon::Information}));
    EXPECT_EQ(dialog.Colors().back.rgb() & 0xFFFFFF, 0x8694A8u)
        << "the record's colours again, not the picked";
    // QColor(1, 2, 3) is stored as 0x030201, with red in the lowest byte.
    f.pickedColor = QColor(1, 2, 3);
    c.colorParam->click();
    c.save->click();
    EXPECT_EQ(f.Stored().nColorParam, 0x030201u);
    // Only the colour picked this time changes; the back colour stays at its default.
    EXPECT_EQ(f.Stored().nColorBack, defaults.nColorBack);
    EXPECT_EQ(f.Stored().nTheme, 1);
}

TEST(SettingsDlg, PasswordBoxAndFlagsAndANewPassword) {
    Fixture f;
    f.settings.Update([](_tagSTRUCT_SETTINGS& s) {
        s.bPassword = 1;
        s.nPasswordFlags = PASSWORD_ON_SETTINGS | PASSWORD_ON_DATABASE;
        std::u16string(u"Secret12").copy(s.szPassword, 8);
    });
    CSettingsDlg dialog(f.settings, f.prompt, f.Services());
    const auto& c = dialog.Widgets();
    EXPECT_EQ(c.passwordLed->State(), 1);
    // Twelve characters for an eight-character password, because the mask shows a fixed
    // placeholder length.
    EXPECT_EQ(c.passwordMask->text().size(), 12) << "a placeholder, never the password";
    // The two stored flags check boxes 1 and 4 of the five; every box is enabled while the
    // password is on.
    const bool checked[] = {false, true, false, false, true};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(c.passwordFlags[k]->isChecked(), checked[k]) << k;
        EXPECT_TRUE(c.passwordFlags[k]->isEnabled());
    }

    // A 256-character password cannot be stored, so the dialog reports it.
    f.newPassword = QString(256, QLatin1Char('x'));
    c.changePassword->click();
    EXPECT_EQ(f.prompt.Calls().back().text, "Невозможно сохранить новый пароль.");
    f.newPassword = QStringLiteral("NewSecret");
    c.changePassword->click();
    // The new password goes into the shared record at once, while the profile on disk still has
    // none.
    EXPECT_EQ(PasswordText(f.settings.Snapshot()), u"NewSecret") << "in the record at once";
    EXPECT_EQ(PasswordText(f.Stored()), u"") << "stored with the next save only";

    // Turning the password off switches the LED off and disables the flags and the change button.
    c.password->click();
    EXPECT_EQ(c.passwordLed->State(), 0);
    EXPECT_FALSE(c.passwordFlags[1]->isEnabled());
    EXPECT_FALSE(c.changePassword->isEnabled());
    c.save->click();
    const _tagSTRUCT_SETTINGS stored = f.Stored();
    EXPECT_EQ(stored.bPassword, 0);
    // The flags and the password text are stored unchanged even with the password turned off.
    EXPECT_EQ(stored.nPasswordFlags, PASSWORD_ON_SETTINGS | PASSWORD_ON_DATABASE);
    EXPECT_EQ(PasswordText(stored), u"NewSecret");
}

TEST(SettingsDlg, DefaultsAreTakenAtOnceButNotStored) {
    Fixture f;
    f.settings.Update([](_tagSTRUCT_SETTINGS& s) {
        s.nDevAddress = 9;
        s.bPassword = 1;
    });
    // Written to disk first, so the later check shows the profile was not overwritten.
    ASSERT_TRUE(f.settings.Save());
    CSettingsDlg dialog(f.settings, f.prompt, f.Services());
    EXPECT_EQ(dialog.Widgets().address->value(), 9);
    // The first reset is refused and the second is confirmed.
    f.prompt.Script({PromptAnswer::No, PromptAnswer::Yes});
    dialog.Widgets().reset->click();
    EXPECT_EQ(f.settings.Snapshot().nDevAddress, 9);
    dialog.Widgets().reset->click();
    EXPECT_EQ(
        f.prompt.Calls().back(),
        (platform::PromptRequest{"ВНИМАНИЕ: Вы пытаетесь сбросить все настройки на заводские. Продолжить?",
                                 "Сброс параметров", PromptIcon::Warning, platform::PromptButtons::YesNo}));
    // After the confirmed reset, the in-memory record equals the defaults and the controls show
    // them.
    EXPECT_EQ(f.settings.Snapshot(), DefaultSettings());
    EXPECT_EQ(dialog.Widgets().address->value(), 1);
    EXPECT_FALSE(dialog.Widgets().password->isChecked());
    // The defaults are unsaved changes, so closing asks, and the scripted Yes lets it close.
    f.prompt.Script({PromptAnswer::Yes});  // the defaults are not saved: closing asks
    dialog.Widgets().close->click();
    EXPECT_EQ(f.prompt.Calls().back().text,
              QStringLiteral("Не все изменения сохранены. Действительно выйти?"));
    EXPECT_EQ(f.Stored().nDevAddress, 9) << "the profile keeps the old record";
}

// "Закрыть" and the close box ask before unsaved changes are left, as the parameter editor does; nothing
// changed, or everything saved, they close at once.
TEST(SettingsDlg, ClosingAsksAboutUnsavedChanges) {
    // The exact request expected, including the final field 1.
    const platform::PromptRequest question{"Не все изменения сохранены. Действительно выйти?", "Внимание",
                                           PromptIcon::Warning, platform::PromptButtons::YesNo, 1};
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Закрыть");
        Fixture f;
        CSettingsDlg dialog(f.settings, f.prompt, f.Services({"ttyS0"}));
        const auto& c = dialog.Widgets();
        const auto close = [&] {
            if (closeBox) {
                dialog.close();
            } else {
                c.close->click();
            }
        };
        dialog.show();
        close();
        // With nothing changed, closing needs no question.
        EXPECT_FALSE(dialog.isVisible()) << "nothing changed";
        EXPECT_TRUE(f.prompt.Calls().empty());

        dialog.show();
        // Any edit, here the address, makes closing ask.
        c.address->setValue(c.address->value() + 1);
        f.prompt.Script({PromptAnswer::No});
        close();
        // The refused question keeps the dialog open.
        EXPECT_TRUE(dialog.isVisible()) << "the operator stays to save";
        EXPECT_EQ(f.prompt.Calls(), std::vector<platform::PromptRequest>{question});

        // Once saved, closing asks nothing, so the question count stays at one.
        c.save->click();
        close();
        EXPECT_FALSE(dialog.isVisible()) << "saved";

        dialog.show();
        // Toggling a check box also counts as unsaved, and the confirmed close leaves it unstored.
        c.topMost->click();
        f.prompt.Script({PromptAnswer::Yes});
        close();
        EXPECT_FALSE(dialog.isVisible()) << "left unsaved";
        EXPECT_EQ(f.prompt.Calls().size(), 2u);
        EXPECT_EQ(f.Stored().bTopMost, 0);
    }
}

// Words of the desktop this program runs on, and no stars for a password that is not set.
TEST(SettingsDlg, LinuxWordingAndAnEmptyPasswordField) {
    Fixture f;
    CSettingsDlg dialog(f.settings, f.prompt, f.Services());
    const auto& c = dialog.Widgets();
    EXPECT_EQ(c.autoStart->text(), QStringLiteral("Автозапуск при входе в систему"));
    EXPECT_EQ(c.themePlain->text(), QStringLiteral("Обычный"));
    EXPECT_EQ(c.themeStylish->text(), QStringLiteral("Стильный"));
    // No password is set, so the mask is empty rather than a row of stars.
    EXPECT_EQ(c.passwordMask->text(), QString());
    c.password->click();
    f.newPassword = QStringLiteral("NewSecret");
    c.changePassword->click();
    // Once a password is set, the fixed 12-character mask appears.
    EXPECT_EQ(c.passwordMask->text().size(), 12);
}

TEST(SettingsDlg, SearchHandsOverItsFind) {
    Fixture f;
    CSettingsDlg dialog(f.settings, f.prompt, f.Services({"ttyS0", "/dev/serial/by-id/usb-relay"}));
    const auto& c = dialog.Widgets();
    f.found = SearchResult{"/dev/serial/by-id/usb-relay", "19200", "7", "Нет", "2", "ASCII", 150, 12};
    c.search->click();
    EXPECT_EQ(c.port->currentText(), "/dev/serial/by-id/usb-relay");
    EXPECT_EQ(c.baud->currentText(), "19200");
    EXPECT_EQ(c.dataBits->currentText(), "7");
    EXPECT_EQ(c.protocol->currentText(), "ASCII");
    EXPECT_EQ(c.address->value(), 12);
    EXPECT_EQ(c.timeout->value(), 150);

    // COM9 and the empty fields match no entry, so port, data bits and protocol keep their values,
    // while baud 9600 and address 3 are taken.
    f.found = SearchResult{"COM9", "9600", "", "", "", "", 0, 3};  // lists without a match stay unchanged
    c.search->click();
    EXPECT_EQ(c.port->currentText(), "/dev/serial/by-id/usb-relay");
    EXPECT_EQ(c.baud->currentText(), "9600");
    EXPECT_EQ(c.protocol->currentText(), "ASCII");
    EXPECT_EQ(c.address->value(), 3);
}

// The search gets the present ports, then the saved port, then a typed port, each device once.
TEST(SettingsDlg, SearchTakesTheListedAndTheTypedPortsEachOnce) {
    Fixture f;
    const QString saved = QString::fromStdString((f.dir / "ttySAVED").string());
    const QString typed = QString::fromStdString((f.dir / "ttyTYPED").string());
    const QString link = QString::fromStdString((f.dir / "saved-link").string());
    test::WriteBytes(f.dir / "ttySAVED", "");
    // A link to the saved device, so it is the same device under another name.
    std::filesystem::create_symlink(f.dir / "ttySAVED", f.dir / "saved-link");
    f.settings.Update([&saved](_tagSTRUCT_SETTINGS& s) { saved.toStdU16String().copy(s.szPort, 259); });
    CSettingsDlg dialog(f.settings, f.prompt, f.Services({"ttyS0"}));
    const auto& c = dialog.Widgets();
    // Each case pairs the edit text with the ports the search should receive. The link and a
    // space-padded listed name add nothing new.
    const struct {
        QString edit;
        std::vector<QString> searched;
    } cases[] = {
        {saved, {"ttyS0", saved}},
        {typed, {"ttyS0", saved, typed}},
        {link, {"ttyS0", saved}},  // the saved device under another name
        {" ttyS0 ", {"ttyS0", saved}},
    };
    for (const auto& [edit, searched] : cases) {
        c.port->setEditText(edit);
        c.search->click();
        // Checked through the stub, which records the ports the search was given.
        EXPECT_EQ(f.searchedPorts, searched) << edit.toStdString();
    }
}

TEST(SettingsDlg, AFailedSaveIsReported) {
    test::TempDir dir;
    // The profile's directory does not exist, so saving fails.
    SharedSettings settings(dir / "missing" / "CPL_QAV510.INI");
    test::ScriptedPrompt prompt;
    // Used only for its service stubs; its own profile is not touched.
    Fixture f;
    CSettingsDlg dialog(settings, prompt, f.Services());
    dialog.Widgets().address->setValue(4);
    dialog.Widgets().save->click();
    EXPECT_EQ(
        prompt.Calls(),
        (std::vector<platform::PromptRequest>{
            {"Невозможно сохранить настройки. Повторите попытку позже.", "Ошибка", PromptIcon::Error}}));
    // The failed save leaves the edited values in the record in memory.
    EXPECT_EQ(settings.Snapshot().nDevAddress, 4) << "the record in memory keeps the values";
    // Autostart is not applied when the save fails.
    EXPECT_TRUE(f.autostarts.empty());
}

}  // namespace
}  // namespace qav::settings
