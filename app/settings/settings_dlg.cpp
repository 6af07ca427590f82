/*
 * Builds the program settings dialog and carries values between the shared settings record and its
 * widgets. The constructor builds the controls, loads them from settings_, and keeps the loaded
 * form in saved_ so that reject can tell whether anything changed. Show writes a SettingsForm into
 * the widgets and into shown_, which also holds the colours that have no widget; Taken reads the
 * widgets back on top of shown_. Save applies the taken form to the record and writes it, while a
 * reset and a password change alter the record at once and set unsavedRecord_. Dialogs and system
 * actions come through SettingsServices, filled for real use by DesktopSettingsServices.
 */
#include "settings_dlg.h"

#include "event_hook.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "autostart.h"
#include "cx_led.h"
#include "mqtt_dlg.h"
#include "panel_images.h"
#include "password.h"
#include "password_dlg.h"
#include "port_permission.h"
#include "program_root.h"
#include "qt_color.h"
#include "serial_ports.h"
#include "settings_use.h"

namespace qav::settings {
namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

// Twelve mask characters: the length of the password never shows.
const QString kPasswordPlaceholder = QStringLiteral("************");

QComboBox* List(const QStringList& entries, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->addItems(entries);
    return list;
}

// The spin boxes have no arrow buttons. Their range limits both typed values and values set by
// Show, since QSpinBox clamps setValue to its range.
QSpinBox* Number(int minimum, int maximum, QWidget* parent) {
    auto* edit = new QSpinBox(parent);
    edit->setRange(minimum, maximum);
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return edit;
}

// Clamping keeps an out-of-range stored index from clearing the selection. Index 7 on a four-entry
// list selects entry 3, and -1 selects entry 0.
void SelectIndex(QComboBox* list, int index) {
    list->setCurrentIndex(std::clamp(index, 0, list->count() - 1));
}

QStringList EntriesOf(const QComboBox* list) {
    QStringList entries;
    for (int k = 0; k < list->count(); ++k) {
        entries << list->itemText(k);
    }
    return entries;
}

}  // namespace

CSettingsDlg::CSettingsDlg(SharedSettings& settings, platform::Prompt& prompt, SettingsServices services,
                           QWidget* parent)
    : CQuietDialog(parent), settings_(settings), prompt_(prompt), services_(std::move(services)) {
    setWindowTitle(QStringLiteral("Настройки"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Build();
    Load();
    // saved_ is read back from the widgets after Load, not taken from the record. A stored value
    // that a spin box clamps or a list cannot show therefore does not count as an unsaved change.
    saved_ = Taken();
}

void CSettingsDlg::Build() {
    // "Настройки связи"
    c_.port = new QComboBox(this);
    c_.port->setEditable(true);  // a path such as a simulator's pseudo-terminal may be typed
    // Typed text is never added to the list, so EntriesOf gives the search only the entries that
    // Load put there.
    c_.port->setInsertPolicy(QComboBox::NoInsert);
    c_.port->setMinimumWidth(220);
    c_.search = Button(QStringLiteral("Ав. Поиск"));
    c_.baud = List(BaudEntries(), this);
    c_.dataBits = List(DataBitsEntries(), this);
    c_.parity = List(ParityEntries(), this);
    c_.stopBits = List(StopBitsEntries(), this);
    c_.protocol = List(ProtocolEntries(), this);
    auto* ipRow = new QHBoxLayout;
    // One spin box per octet, separated by dot labels, the most significant first. Show unpacks
    // and Taken packs the address in this same order.
    for (std::size_t k = 0; k < c_.ip.size(); ++k) {
        c_.ip[k] = Number(0, 255, this);
        ipRow->addWidget(c_.ip[k]);
        if (k + 1 < c_.ip.size()) {
            ipRow->addWidget(new QLabel(QStringLiteral("."), this));
        }
    }
    c_.tcpPort = Number(1, 65535, this);
    c_.address = Number(0, 255, this);
    c_.timeout = Number(1, 60000, this);
    c_.retries = Number(0, 10, this);

    auto* link = new QGroupBox(QStringLiteral("Настройки связи"), this);
    auto* linkGrid = new QGridLayout(link);
    // The labels are made without a parent. The grid is already installed on the group box, so
    // addWidget reparents them to it.
    const auto row = [linkGrid](int r, const QString& label, QWidget* field) {
        linkGrid->addWidget(new QLabel(label), r, 0);
        linkGrid->addWidget(field, r, 1);
    };
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(c_.port, 1);
    portRow->addWidget(c_.search);
    linkGrid->addWidget(new QLabel(QStringLiteral("COM порт:")), 0, 0);
    linkGrid->addLayout(portRow, 0, 1);
    row(1, QStringLiteral("Скорость (бит / с):"), c_.baud);
    row(2, QStringLiteral("Биты данных:"), c_.dataBits);
    row(3, QStringLiteral("Четность:"), c_.parity);
    row(4, QStringLiteral("Стоповые биты:"), c_.stopBits);
    row(5, QStringLiteral("Протокол:"), c_.protocol);
    linkGrid->addWidget(new QLabel(QStringLiteral("IP адрес:")), 6, 0);
    linkGrid->addLayout(ipRow, 6, 1);
    row(7, QStringLiteral("Порт:"), c_.tcpPort);
    row(8, QStringLiteral("Адрес устройства:"), c_.address);
    row(9, QStringLiteral("Таймаут ответа (мс):"), c_.timeout);
    row(10, QStringLiteral("Кол-во повторных запросов:"), c_.retries);

    // "Системные настройки"
    c_.topMost = new QCheckBox(QStringLiteral("Поверх всех окон"), this);
    c_.autoStart = new QCheckBox(QStringLiteral("Автозапуск при входе в систему"), this);
    c_.autoConnect = new QCheckBox(QStringLiteral("Авто подключение"), this);
    c_.password = new QCheckBox(QStringLiteral("Установить пароль"), this);
    c_.passwordMask = new QLineEdit(this);
    c_.passwordMask->setEchoMode(QLineEdit::Password);
    c_.passwordMask->setReadOnly(true);
    c_.passwordMask->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    c_.changePassword = Button(QStringLiteral("Изменить"));
    // flagTexts, c_.passwordFlags and kPasswordFlagBits are indexed by the same k. The order of
    // these texts must match the order of the flag bits.
    const QString flagTexts[] = {
        QStringLiteral("запуске программы"), QStringLiteral("открытии окна настроек"),
        QStringLiteral("изменении параметров КАВ-510"), QStringLiteral("при подключении к КАВ-510"),
        QStringLiteral("управлении базой данных")};
    auto* flagsBox = new QGroupBox(QStringLiteral("Запрашивать пароль при:"), this);
    auto* flagsColumn = new QVBoxLayout(flagsBox);
    for (std::size_t k = 0; k < c_.passwordFlags.size(); ++k) {
        c_.passwordFlags[k] = new QCheckBox(flagTexts[k], flagsBox);
        flagsColumn->addWidget(c_.passwordFlags[k]);
    }
    c_.passwordLed = new controls::CXLed(this);
    c_.passwordLed->LoadIcons(panel::PanelImage(panel::ImageRole::LampOn),
                              panel::PanelImage(panel::ImageRole::LampOff));

    auto* system = new QGroupBox(QStringLiteral("Системные настройки"), this);
    auto* systemColumn = new QVBoxLayout(system);
    systemColumn->addWidget(c_.topMost);
    systemColumn->addWidget(c_.autoStart);
    systemColumn->addWidget(c_.autoConnect);
    auto* securityRow = new QHBoxLayout;
    securityRow->addWidget(new QLabel(QStringLiteral("Безопасность:")));
    securityRow->addWidget(c_.passwordLed);
    securityRow->addStretch();
    systemColumn->addLayout(securityRow);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(c_.password);
    passwordRow->addWidget(c_.passwordMask, 1);
    passwordRow->addWidget(c_.changePassword);
    systemColumn->addLayout(passwordRow);
    systemColumn->addWidget(flagsBox);

    // "Настройки интерфейса"
    c_.themePlain = new QRadioButton(QStringLiteral("Обычный"));
    c_.themeStylish = new QRadioButton(QStringLiteral("Стильный"));
    c_.colorBack = Button(QStringLiteral("Изменить"));
    c_.colorText = Button(QStringLiteral("Изменить"));
    c_.colorParam = Button(QStringLiteral("Изменить"));
    auto* look = new QGroupBox(QStringLiteral("Настройки интерфейса"), this);
    auto* lookGrid = new QGridLayout(look);
    lookGrid->addWidget(c_.themePlain, 0, 0);
    lookGrid->addWidget(c_.themeStylish, 1, 0);
    lookGrid->addWidget(new QLabel(QStringLiteral("Цвет фона:")), 0, 1);
    lookGrid->addWidget(c_.colorBack, 0, 2);
    lookGrid->addWidget(new QLabel(QStringLiteral("Цвет текста:")), 1, 1);
    lookGrid->addWidget(c_.colorText, 1, 2);
    lookGrid->addWidget(new QLabel(QStringLiteral("Цвет параметра:")), 2, 1);
    lookGrid->addWidget(c_.colorParam, 2, 2);

    c_.reset = Button(QStringLiteral("Сброс по умолчанию"));
    c_.mqtt = Button(QStringLiteral("MQTT…"));
    // The MQTT button is shown only when a service for it was supplied; its click handler calls
    // services_.editMqtt without checking.
    c_.mqtt->setVisible(static_cast<bool>(services_.editMqtt));
    c_.save = Button(QStringLiteral("Сохранить"));
    c_.close = Button(QStringLiteral("Закрыть"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(c_.reset);
    buttons->addWidget(c_.mqtt);
    buttons->addStretch();
    buttons->addWidget(c_.save);
    buttons->addWidget(c_.close);

    auto* grid = new QGridLayout(this);
    grid->addWidget(link, 0, 0, 2, 1);
    grid->addWidget(system, 0, 1);
    grid->addWidget(look, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);

    // currentTextChanged fires on typing and on programmatic changes, so the serial and TCP fields
    // follow every change of the port text. activated fires only on the operator's own choice, so
    // the permission warning appears when a port is picked, not while loading.
    connect(c_.port, &QComboBox::currentTextChanged, this, &CSettingsDlg::ApplyPortChoice);
    connect(c_.port, &QComboBox::activated, this, &CSettingsDlg::CheckPortPermission);
    connect(c_.protocol, &QComboBox::activated, this, &CSettingsDlg::ApplyProtocolChoice);
    connect(c_.password, &QCheckBox::toggled, this, &CSettingsDlg::ApplyPasswordBox);
    connect(c_.themePlain, &QRadioButton::clicked, this, [this] { ChooseTheme(0); });
    connect(c_.themeStylish, &QRadioButton::clicked, this, [this] { ChooseTheme(1); });
    connect(c_.colorBack, &QPushButton::clicked, this, [this] { ChooseColor(&SettingsForm::colorBack); });
    connect(c_.colorText, &QPushButton::clicked, this, [this] { ChooseColor(&SettingsForm::colorText); });
    connect(c_.colorParam, &QPushButton::clicked, this, [this] { ChooseColor(&SettingsForm::colorParam); });
    connect(c_.search, &QPushButton::clicked, this, &CSettingsDlg::Search);
    connect(c_.mqtt, &QPushButton::clicked, this, [this] { services_.editMqtt(this); });
    connect(c_.changePassword, &QPushButton::clicked, this, &CSettingsDlg::ChangePassword);
    connect(c_.reset, &QPushButton::clicked, this, &CSettingsDlg::ResetToDefaults);
    connect(c_.save, &QPushButton::clicked, this, &CSettingsDlg::Save);
    connect(c_.close, &QPushButton::clicked, this, &CSettingsDlg::reject);
}

void CSettingsDlg::ShowPasswordMask() {
    // Twelve stars stand for a password that is set, whatever its length; none set shows none.
    c_.passwordMask->setText(PasswordText(settings_.Snapshot()).empty() ? QString() : kPasswordPlaceholder);
}

// unsavedRecord_ covers changes already made to the record in memory, by a reset or a password
// change. Taken cannot see those changes, so comparing forms alone would miss them.
bool CSettingsDlg::Unsaved() const {
    return unsavedRecord_ || Taken() != saved_;
}

void CSettingsDlg::reject() {
    // Closing with unsaved changes asks first. Any answer but Yes keeps the dialog open.
    if (Unsaved() && prompt_.Ask({QStringLiteral("Не все изменения сохранены. Действительно выйти?"),
                                  QStringLiteral("Внимание"), PromptIcon::Warning, PromptButtons::YesNo,
                                  1}) != PromptAnswer::Yes) {
        return;
    }
    CQuietDialog::reject();
}

void CSettingsDlg::Load() {
    const SettingsForm form = FormFromRecord(settings_.Snapshot());
    const PortChoice ports = PortEntries(services_.presentPorts, form.port, PortExists);
    // Signals are blocked while the list is refilled so that ApplyPortChoice does not run on the
    // passing texts. Show calls it once at the end instead.
    const QSignalBlocker blocker(c_.port);
    c_.port->clear();
    c_.port->addItems(ports.entries);
    c_.port->setCurrentIndex(ports.selected);
    Show(form);
}

void CSettingsDlg::Show(const SettingsForm& form) {
    shown_ = form;
    SelectIndex(c_.baud, form.baudIndex);
    SelectIndex(c_.dataBits, form.dataBitsIndex);
    SelectIndex(c_.parity, form.parityIndex);
    SelectIndex(c_.stopBits, form.stopBitsIndex);
    SelectIndex(c_.protocol, form.protocol);
    for (std::size_t k = 0; k < c_.ip.size(); ++k) {
        // Octets are unpacked from the most significant byte down: 0xC0A80001 gives 192, 168, 0,
        // 1.
        c_.ip[k]->setValue(static_cast<int>(form.ipAddress >> (24 - 8 * k) & 0xFF));
    }
    c_.tcpPort->setValue(form.tcpPort);
    c_.address->setValue(form.devAddress);
    c_.timeout->setValue(form.timeout);
    c_.retries->setValue(form.retries);
    c_.topMost->setChecked(form.topMost);
    c_.autoStart->setChecked(form.autoStart);
    c_.autoConnect->setChecked(form.autoConnect);
    c_.password->setChecked(form.password);
    for (std::size_t k = 0; k < c_.passwordFlags.size(); ++k) {
        c_.passwordFlags[k]->setChecked((form.passwordFlags & kPasswordFlagBits[k]) != 0);
    }
    (form.theme == 1 ? c_.themeStylish : c_.themePlain)->setChecked(true);
    for (QPushButton* button : {c_.colorBack, c_.colorText, c_.colorParam}) {
        button->setEnabled(form.theme == 1);
    }
    // These calls bring enabled states, colours, port fields and the mask in line with the form.
    // The widget signals fire only when a state actually changes, and the port list's signals were
    // blocked in Load.
    ApplyPasswordBox();
    ApplyColors();
    ApplyPortChoice();
    ShowPasswordMask();
}

SettingsForm CSettingsDlg::Taken() const {
    // Starting from shown_ keeps the fields that have no widget, such as the colours. Comparing
    // the result with saved_ therefore also notices a changed colour.
    SettingsForm f = shown_;
    f.port = c_.port->currentText().trimmed();
    f.baudIndex = c_.baud->currentIndex();
    f.dataBitsIndex = c_.dataBits->currentIndex();
    f.parityIndex = c_.parity->currentIndex();
    f.stopBitsIndex = c_.stopBits->currentIndex();
    f.protocol = c_.protocol->currentIndex();
    f.ipAddress = 0;
    for (QSpinBox* octet : c_.ip) {
        // Each octet is shifted in from the right, the reverse of Show: 192, 168, 0, 1 gives
        // 0xC0A80001.
        f.ipAddress = f.ipAddress << 8 | static_cast<uint32_t>(octet->value());
    }
    f.tcpPort = c_.tcpPort->value();
    f.devAddress = c_.address->value();
    f.timeout = c_.timeout->value();
    f.retries = c_.retries->value();
    f.topMost = c_.topMost->isChecked();
    f.autoStart = c_.autoStart->isChecked();
    f.autoConnect = c_.autoConnect->isChecked();
    f.password = c_.password->isChecked();
    f.passwordFlags = 0;
    for (std::size_t k = 0; k < c_.passwordFlags.size(); ++k) {
        if (c_.passwordFlags[k]->isChecked()) {
            f.passwordFlags |= kPasswordFlagBits[k];
        }
    }
    f.theme = c_.themeStylish->isChecked() ? 1 : 0;
    return f;
}

DialogColors CSettingsDlg::Colors() const {
    // The plain theme takes button and window-text colours from the application palette. shown_'s
    // colours are used only while the stylish theme is selected.
    if (!c_.themeStylish->isChecked()) {
        const QPalette system = QApplication::palette();
        return {system.color(QPalette::Button), system.color(QPalette::WindowText),
                system.color(QPalette::WindowText)};
    }
    return {controls::FromColorRef(shown_.colorBack), controls::FromColorRef(shown_.colorText),
            controls::FromColorRef(shown_.colorParam)};
}

void CSettingsDlg::ApplyColors() {
    ApplyDialogColors(*this, Colors());
    update();
}

void CSettingsDlg::ApplyPortChoice() {
    // Serial fields and TCP fields are switched by comparing the port text with kTcpPortEntry. TCP
    // mode enables only the address octets and the TCP port.
    const bool tcp = c_.port->currentText() == kTcpPortEntry;
    for (QWidget* serial : std::initializer_list<QWidget*>{c_.search, c_.baud, c_.dataBits, c_.parity,
                                                           c_.stopBits, c_.protocol}) {
        serial->setEnabled(!tcp);
    }
    for (QSpinBox* octet : c_.ip) {
        octet->setEnabled(tcp);
    }
    c_.tcpPort->setEnabled(tcp);
    if (tcp) {
        c_.protocol->setCurrentIndex(1);  // a gateway's framing is fixed
    }
}

void CSettingsDlg::ApplyProtocolChoice() {
    // Protocol entry 1 selects data-bits entry 0, and any other protocol selects entry 1. The link
    // is made only on the operator's choice, so stored combinations are shown as loaded.
    c_.dataBits->setCurrentIndex(c_.protocol->currentIndex() == 1 ? 0 : 1);
}

void CSettingsDlg::ApplyPasswordBox() {
    const bool on = c_.password->isChecked();
    c_.passwordMask->setEnabled(on);
    c_.changePassword->setEnabled(on);
    for (QCheckBox* flag : c_.passwordFlags) {
        flag->setEnabled(on);
    }
    // The lamp mirrors the password checkbox: state 1 when checked, 0 otherwise.
    c_.passwordLed->SetState(on ? 1 : 0);
}

void CSettingsDlg::CheckPortPermission() {
    const QString port = c_.port->currentText().trimmed();
    // The TCP entry has no device file whose permissions could be checked.
    if (port == kTcpPortEntry) {
        return;
    }
    if (const std::optional<QString> problem = PortPermissionProblem(port)) {
        prompt_.Ask({*problem, QStringLiteral("Ошибка"), PromptIcon::Warning});
    }
}

void CSettingsDlg::ChooseTheme(int theme) {
    for (QPushButton* button : {c_.colorBack, c_.colorText, c_.colorParam}) {
        button->setEnabled(theme == 1);
    }
    if (theme == 1) {
        // Switching to the stylish theme reloads the stored colours into shown_, so colours picked
        // earlier without saving are dropped. Switching to plain leaves shown_'s colours as they
        // are.
        const SettingsForm stored = FormFromRecord(settings_.Snapshot());
        shown_.colorBack = stored.colorBack;
        shown_.colorText = stored.colorText;
        shown_.colorParam = stored.colorParam;
    }
    ApplyColors();
    if (theme == 1) {
        prompt_.Ask({QStringLiteral("Настройки интерфейса вступят в силу после перезапуска программы."),
                     QStringLiteral("КАВ-510"), PromptIcon::Information});
    }
}

// A pointer to member lets one method edit any of the three colours in shown_. A cancelled colour
// dialog returns nothing and changes nothing.
void CSettingsDlg::ChooseColor(uint32_t SettingsForm::*color) {
    if (const std::optional<QColor> chosen =
            services_.chooseColor(controls::FromColorRef(shown_.*color), this)) {
        shown_.*color = controls::ToColorRef(*chosen);
        ApplyColors();
    }
}

void CSettingsDlg::ResetToDefaults() {
    if (prompt_.Ask(
            {QStringLiteral("ВНИМАНИЕ: Вы пытаетесь сбросить все настройки на заводские. Продолжить?"),
             QStringLiteral("Сброс параметров"), PromptIcon::Warning, PromptButtons::YesNo}) !=
        PromptAnswer::Yes) {
        return;
    }
    // The reset goes straight to the shared record, and Load then shows it. unsavedRecord_ stays
    // set until a successful Save, because the record in memory now differs from the saved
    // profile.
    settings_.ResetToDefaults();
    unsavedRecord_ = true;
    Load();
}

void CSettingsDlg::Save() {
    const SettingsForm form = Taken();
    // shown_ takes the form first so that later calls to Colors and Taken start from what is being
    // saved.
    shown_ = form;
    if (form.port != kTcpPortEntry) {
        // The permission check only warns. Saving goes on whatever it finds.
        CheckPortPermission();
    }
    settings_.Update([&form](_tagSTRUCT_SETTINGS& s) { ApplyForm(form, s); });
    // When saving fails, saved_ and unsavedRecord_ are left as they were, so closing still warns.
    // No event is recorded and autostart is not applied.
    if (!settings_.Save()) {
        prompt_.Ask({QStringLiteral("Невозможно сохранить настройки. Повторите попытку позже."),
                     QStringLiteral("Ошибка"), PromptIcon::Error});
        return;
    }
    saved_ = form;
    unsavedRecord_ = false;
    archive::RecordEvent(archive::SettingsEvent(QStringLiteral("Настройки программы сохранены")));
    // Autostart follows the saved checkbox and is applied only after a successful save.
    services_.applyAutostart(form.autoStart);
}

void CSettingsDlg::Search() {
    // The search receives the list's entries together with the current text, and the dialog's
    // current colours for its own window. Nothing changes when it is cancelled.
    const std::optional<SearchResult> found =
        services_.search(SearchPorts(EntriesOf(c_.port), c_.port->currentText().trimmed()), Colors(), this);
    if (!found) {
        return;
    }
    c_.address->setValue(found->address);
    c_.timeout->setValue(found->timeoutMs);
    const std::pair<QComboBox*, QString> lists[] = {
        {c_.port, found->port},     {c_.baud, found->baud},         {c_.dataBits, found->dataBits},
        {c_.parity, found->parity}, {c_.stopBits, found->stopBits}, {c_.protocol, found->protocol}};
    // Each found text selects the first entry that begins with it. When no entry matches, that
    // list keeps its current choice.
    for (const auto& [list, text] : lists) {
        const int entry = EntryBeginningWith(EntriesOf(list), text);
        if (entry >= 0) {
            list->setCurrentIndex(entry);
        }
    }
}

void CSettingsDlg::ChangePassword() {
    const std::optional<QString> entered = services_.askNewPassword(this);
    if (!entered) {
        return;
    }
    std::optional<platform::PromptRequest> refusal;
    // SetNewPassword runs inside Update on the shared record. Its refusal, if any, is captured by
    // reference and shown only after Update has returned.
    settings_.Update([&](_tagSTRUCT_SETTINGS& s) { refusal = SetNewPassword(s, *entered); });
    if (refusal) {
        prompt_.Ask(*refusal);
        return;
    }
    // The new password exists only in the record in memory until Save writes it, hence
    // unsavedRecord_. ShowPasswordMask rereads the record, so the stars appear now.
    unsavedRecord_ = true;
    ShowPasswordMask();
}

// Each service wraps a real dialog or system action. The lambdas hold a reference to `prompt`, so
// it must outlive the returned services, while retries and busyPort are copied into the search
// service.
SettingsServices DesktopSettingsServices(platform::Prompt& prompt, int32_t retries, QString busyPort) {
    SettingsServices services;
    // The present ports are scanned once, when the services are made, not each time the list is
    // shown.
    services.presentPorts = PresentSerialPorts();
    services.chooseColor = [](const QColor& current, QWidget* parent) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(current, parent);
        // QColorDialog returns an invalid colour when cancelled, and this service turns that into
        // nothing.
        return chosen.isValid() ? std::optional(chosen) : std::nullopt;
    };
    services.search = [&prompt, retries, busyPort](const std::vector<QString>& ports,
                                                   const DialogColors& colors,
                                                   QWidget* parent) -> std::optional<SearchResult> {
        SearchOptions options;
        options.ports = ports;
        options.retries = retries;
        options.busyPort = busyPort;
        CFindDeviceDlg dialog(prompt, options, colors, parent);
        // Only an accepted search gives a result. Closing the search dialog any other way returns
        // nothing, and the settings dialog stays unchanged.
        return dialog.exec() == QDialog::Accepted ? std::optional(dialog.Result()) : std::nullopt;
    };
    services.askNewPassword = [&prompt](QWidget* parent) -> std::optional<QString> {
        panel::CPasswordDlg dialog(prompt, panel::PasswordMode::New, parent);
        // New mode is used here, so the password returned has already passed NewPasswordRefusal in
        // the dialog.
        return dialog.exec() == QDialog::Accepted ? std::optional(dialog.Password()) : std::nullopt;
    };
    services.applyAutostart = [&prompt](bool enabled) { panel::ApplyAutostart(enabled, prompt); };
    services.editMqtt = [&prompt](QWidget* parent) {
        CMqttDlg dialog(platform::ProfilePath(), prompt, parent);
        dialog.exec();
    };
    return services;
}

}  // namespace qav::settings
