// The password dialog.
#include "password_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "password.h"

namespace qav::panel {

namespace {

// Both fields get the same cap from settings::kMaxPasswordLength and start masked, so the enter
// and repeat fields always agree. OnShowPassword later switches their echo modes together.
QLineEdit* MaskedEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(static_cast<int>(settings::kMaxPasswordLength));
    edit->setEchoMode(QLineEdit::Password);
    // The style's own masking character differs between desktops; the program masks with '*'.
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    return edit;
}

}  // namespace

// The repeat row is created in both modes and only hidden in enter mode. That keeps repeat_ valid
// for OnShowPassword and OnEnter whatever the mode.
CPasswordDlg::CPasswordDlg(platform::Prompt& prompt, PasswordMode mode, QWidget* parent)
    : CQuietDialog(parent),
      prompt_(prompt),
      mode_(mode),
      label_(new QLabel(
          mode == PasswordMode::New ? QStringLiteral("  Новый пароль:") : QStringLiteral("Введите пароль:"),
          this)),
      password_(MaskedEdit(this)),
      repeatLabel_(new QLabel(QStringLiteral("Повторите:"), this)),
      repeat_(MaskedEdit(this)),
      showPassword_(new QCheckBox(QStringLiteral("Отображать пароль при вводе"), this)) {
    setWindowTitle(QStringLiteral("Ввод пароля"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* fields = new QGridLayout;
    fields->addWidget(label_, 0, 0, Qt::AlignRight);
    fields->addWidget(password_, 0, 1);
    fields->addWidget(repeatLabel_, 1, 0, Qt::AlignRight);
    fields->addWidget(repeat_, 1, 1);
    repeatLabel_->setVisible(mode == PasswordMode::New);
    repeat_->setVisible(mode == PasswordMode::New);

    QPushButton* enter = Button(QStringLiteral("Ввод"));
    QPushButton* cancel = Button(QStringLiteral("Отмена"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(enter);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(showPassword_);
    layout->addLayout(buttons);
    // SetFixedSize makes the window follow the layout's size hint, so hiding the repeat row in
    // enter mode shrinks the dialog instead of leaving an empty row.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(220);

    connect(enter, &QPushButton::clicked, this, &CPasswordDlg::OnEnter);
    connect(cancel, &QPushButton::clicked, this, &CPasswordDlg::reject);
    connect(showPassword_, &QCheckBox::toggled, this, &CPasswordDlg::OnShowPassword);
    password_->setFocus();
}

QString CPasswordDlg::Password() const {
    return password_->text();
}

// While the password is shown, the repeat field is emptied and disabled. NewPasswordRefusal
// receives the checkbox state in OnEnter, so a shown password is judged without its repeat.
void CPasswordDlg::OnShowPassword(bool shown) {
    const QLineEdit::EchoMode echo = shown ? QLineEdit::Normal : QLineEdit::Password;
    password_->setEchoMode(echo);
    repeat_->setEchoMode(echo);
    repeat_->setEnabled(!shown);
    if (shown) {
        repeat_->clear();
    }
}

// In enter mode any text, an empty one included, is accepted. Only new mode asks
// settings::NewPasswordRefusal. On a refusal the reason goes through prompt_ and the dialog stays
// open with the typed text kept.
void CPasswordDlg::OnEnter() {
    if (mode_ == PasswordMode::New) {
        const auto refusal =
            settings::NewPasswordRefusal(password_->text(), repeat_->text(), showPassword_->isChecked());
        if (refusal) {
            prompt_.Ask(*refusal);
            return;
        }
    }
    accept();
}

// Catching Return and Escape here sends them through OnEnter and reject. The new-mode check and
// the clearing of the fields then apply to keys just as to the buttons.
void CPasswordDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            OnEnter();
            return;
        case Qt::Key_Escape:
            event->accept();
            reject();
            return;
        default:
            CQuietDialog::keyPressEvent(event);
    }
}

// The fields are emptied before the base reject runs, so Password() read after a cancel gives an
// empty text.
void CPasswordDlg::reject() {
    password_->clear();
    repeat_->clear();
    CQuietDialog::reject();
}

}  // namespace qav::panel
