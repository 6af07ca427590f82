/*
 * Edits the section of the program profile that drives MQTT publishing. The constructor fills one
 * edit per field from ReadMqttProfile, with the port in a spin box. Save gathers the trimmed
 * texts, checks them, writes them with WriteMqttProfile and closes with accept only after a
 * successful write; a refusal shows a warning and leaves the dialog open with the entries as
 * typed. Close rejects without writing anything.
 */
#include "mqtt_dlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qav::settings {

CMqttDlg::CMqttDlg(std::filesystem::path profile, platform::Prompt& prompt, QWidget* parent)
    : CQuietDialog(parent), profile_(std::move(profile)), prompt_(prompt) {
    setWindowTitle(QStringLiteral("Публикация MQTT"));
    const MqttProfile stored = ReadMqttProfile(profile_);
    const auto line = [this](const std::string& text) {
        return new QLineEdit(QString::fromStdString(text), this);
    };
    c_.host = line(stored.host);
    c_.host->setPlaceholderText(QStringLiteral("пусто: не публиковать"));
    c_.port = new QSpinBox(this);
    // The same range ReadMqttProfile accepts, so any stored port shows unchanged and no port
    // outside it can be entered.
    c_.port->setRange(1, 65535);
    c_.port->setValue(stored.port);
    c_.topic = line(stored.topic);
    c_.username = line(stored.username);
    c_.passwordFile = line(stored.passwordFile);
    c_.tlsCa = line(stored.tlsCa);
    // Room for a path to be read whole.
    for (QLineEdit* edit : {c_.host, c_.topic, c_.username, c_.passwordFile, c_.tlsCa}) {
        edit->setMinimumWidth(320);
    }
    c_.save = Button(QStringLiteral("Сохранить"));
    c_.close = Button(QStringLiteral("Закрыть"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Брокер (узел):"), c_.host);
    form->addRow(QStringLiteral("Порт:"), c_.port);
    form->addRow(QStringLiteral("Префикс тем:"), c_.topic);
    form->addRow(QStringLiteral("Пользователь:"), c_.username);
    form->addRow(QStringLiteral("Файл пароля:"), c_.passwordFile);
    form->addRow(QStringLiteral("Файл CA (TLS):"), c_.tlsCa);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(c_.save);
    buttons->addWidget(c_.close);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(buttons);
    connect(c_.save, &QPushButton::clicked, this, &CMqttDlg::Save);
    connect(c_.close, &QPushButton::clicked, this, &QDialog::reject);
}

void CMqttDlg::Save() {
    MqttProfile settings;
    // Spaces around a value are dropped, so a host of only spaces is stored empty and switches
    // publishing off.
    settings.host = c_.host->text().trimmed().toStdString();
    settings.port = c_.port->value();
    settings.topic = c_.topic->text().trimmed().toStdString();
    settings.username = c_.username->text().trimmed().toStdString();
    settings.passwordFile = c_.passwordFile->text().trimmed().toStdString();
    settings.tlsCa = c_.tlsCa->text().trimmed().toStdString();
    const auto refuse = [this](const QString& text) {
        prompt_.Ask({text, QStringLiteral("Ошибка"), platform::PromptIcon::Warning});
    };
    // The prefix must be non-empty and contain neither + nor #: "plant/+" is refused,
    // "plant/line1" accepted.
    if (settings.topic.empty() || settings.topic.find_first_of("+#") != std::string::npos) {
        refuse(QStringLiteral("Префикс тем не может быть пустым и не может содержать символы + и #."));
        return;
    }
    // A user name requires a password file; a password file without a user is accepted.
    if (!settings.username.empty() && settings.passwordFile.empty()) {
        refuse(QStringLiteral("Для пользователя укажите файл пароля."));
        return;
    }
    // On a failed write the dialog stays open with the entries, so the operator can save again.
    if (!WriteMqttProfile(profile_, settings)) {
        refuse(QStringLiteral("Невозможно сохранить настройки. Повторите попытку позже."));
        return;
    }
    // Nothing is applied now; the message says the settings only take effect after a restart.
    prompt_.Ask({QStringLiteral("Настройки публикации вступят в силу после перезапуска программы."),
                 QStringLiteral("Публикация MQTT"), platform::PromptIcon::Information});
    accept();
}

}  // namespace qav::settings
