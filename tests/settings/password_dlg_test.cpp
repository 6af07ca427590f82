// CPasswordDlg in both modes, driven as the operator drives it.
#include "password_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "password_ask.h"
#include "scripted_prompt.h"
#include "widget_check.h"

namespace qav::panel {
namespace {

using platform::PromptIcon;

// Typing as the keyboard does, Cyrillic included (QTest's own typing knows only ASCII).
void TypeText(QWidget* widget, const QString& text) {
    // Each character is sent as its own key event with Key_unknown and the character as text, so
    // the line edit inserts that text whatever the script.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The dialog shown without its own event loop, so that a test can act on it step by step.
struct Dialog {
    // Declared before dialog, which takes this prompt in its constructor.
    test::ScriptedPrompt prompt;
    CPasswordDlg dialog;
    // findChildren order gives the password field first and the repeat field second; Password()
    // and Repeat() rely on this.
    QList<QLineEdit*> edits;  // password, repeat
    QCheckBox* show = nullptr;
    QPushButton* enter = nullptr;
    QPushButton* cancel = nullptr;

    // Shown without exec(), so the constructor returns and visibility-based checks such as Open()
    // and Label() have meaning.
    explicit Dialog(PasswordMode mode) : dialog(prompt, mode) {
        dialog.show();
        edits = dialog.findChildren<QLineEdit*>();
        show = dialog.findChild<QCheckBox*>();
        // A button labelled with the enter text becomes enter, and any other button becomes
        // cancel. With more than two buttons, the last non-enter button found wins.
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
            (b->text() == QStringLiteral("Ввод") ? enter : cancel) = b;
        }
    }
    QLineEdit* Password() const { return edits.at(0); }
    QLineEdit* Repeat() const { return edits.at(1); }

    void Type(QLineEdit* edit, const QString& text) {
        // Focus is given to the field first, as an operator would click into it before typing.
        edit->setFocus();
        TypeText(edit, text);
    }
    // A real mouse press and release, so the button reacts only as it would to the operator's
    // mouse.
    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    bool Open() const { return dialog.isVisible(); }
};

// Texts of the visible labels in findChildren order, joined by '|'. Hidden labels, such as the
// repeat label in Enter mode, are left out.
QString Label(const CPasswordDlg& dialog) {
    QStringList texts;
    for (const QLabel* l : dialog.findChildren<QLabel*>()) {
        if (l->isVisible()) {
            texts << l->text();
        }
    }
    return texts.join('|');
}

TEST(PasswordDlg, Texts) {
    Dialog enter(PasswordMode::Enter);
    ASSERT_EQ(enter.edits.size(), 2);
    EXPECT_EQ(enter.dialog.windowTitle(), QStringLiteral("Ввод пароля"));
    EXPECT_EQ(Label(enter.dialog), QStringLiteral("Введите пароль:"));
    // In Enter mode the repeat field exists, since edits holds two, but it is hidden.
    EXPECT_FALSE(enter.Repeat()->isVisible());
    EXPECT_EQ(enter.show->text(), QStringLiteral("Отображать пароль при вводе"));
    EXPECT_EQ(enter.enter->text(), QStringLiteral("Ввод"));
    EXPECT_EQ(enter.cancel->text(), QStringLiteral("Отмена"));

    Dialog fresh(PasswordMode::New);
    EXPECT_EQ(Label(fresh.dialog), QStringLiteral("  Новый пароль:|Повторите:"));
    EXPECT_TRUE(fresh.Repeat()->isVisible());
}

TEST(PasswordDlg, MaskedWithStarsAndBounded) {
    Dialog d(PasswordMode::New);
    d.Type(d.Password(), "Пароль1");
    d.Type(d.Repeat(), "abc");
    // One star per character: seven Cyrillic and digit characters show seven stars.
    EXPECT_EQ(d.Password()->displayText(), QStringLiteral("*******"));
    EXPECT_EQ(d.Repeat()->displayText(), QStringLiteral("***"));

    // Typed after the seven characters already present: 7 + 300 = 307 characters are typed and 255
    // are kept.
    d.Type(d.Password(), QString(300, 'x'));
    EXPECT_EQ(d.Password()->text().size(), 255);
}

// In Enter mode an empty entry is accepted as is, with no length check and no prompt.
TEST(PasswordDlg, EnterModeAcceptsAnyText) {
    Dialog d(PasswordMode::Enter);
    d.Click(d.enter);
    EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(d.dialog.Password(), QString());
    EXPECT_TRUE(d.prompt.Calls().empty());

    Dialog typed(PasswordMode::Enter);
    typed.Type(typed.Password(), "abc");
    typed.Click(typed.enter);
    EXPECT_EQ(typed.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(typed.dialog.Password(), QStringLiteral("abc"));
}

// Seven characters, one short of the minimum: a warning is shown and the dialog stays open.
TEST(PasswordDlg, NewPasswordTooShort) {
    Dialog d(PasswordMode::New);
    d.Type(d.Password(), "1234567");
    d.Type(d.Repeat(), "1234567");
    d.Click(d.enter);
    ASSERT_EQ(d.prompt.Calls().size(), 1u);
    EXPECT_EQ(d.prompt.Calls()[0],
              (platform::PromptRequest{"Длина пароля должна составлять не менее 8 символов", "Ввод пароля",
                                       PromptIcon::Warning}));
    EXPECT_TRUE(d.Open());
}

// Eight characters each but with different last digits, so the length passes and the mismatch
// error is reported.
TEST(PasswordDlg, NewPasswordRepeatedWrongly) {
    Dialog d(PasswordMode::New);
    d.Type(d.Password(), "12345678");
    d.Type(d.Repeat(), "12345679");
    d.Click(d.enter);
    ASSERT_EQ(d.prompt.Calls().size(), 1u);
    EXPECT_EQ(d.prompt.Calls()[0],
              (platform::PromptRequest{"Ошибка при вводе пароля.", "Ввод пароля", PromptIcon::Error}));
    EXPECT_TRUE(d.Open());

    // Put right, it is taken.
    d.Repeat()->clear();
    d.Type(d.Repeat(), "12345678");
    d.Click(d.enter);
    // Still one call: a correct entry is accepted without any further prompt.
    EXPECT_EQ(d.prompt.Calls().size(), 1u);
    EXPECT_FALSE(d.Open());
    EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(d.dialog.Password(), QStringLiteral("12345678"));
}

TEST(PasswordDlg, ShownPasswordNeedsNoRepetition) {
    Dialog d(PasswordMode::New);
    d.Type(d.Password(), "12345678");
    d.Type(d.Repeat(), "stale");
    // Showing the password empties and disables the repeat field and switches both fields to plain
    // echo.
    d.Click(d.show);
    EXPECT_FALSE(d.Repeat()->isEnabled());
    EXPECT_TRUE(d.Repeat()->text().isEmpty());
    EXPECT_EQ(d.Password()->displayText(), QStringLiteral("12345678"));
    EXPECT_EQ(d.Password()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(d.Repeat()->echoMode(), QLineEdit::Normal);

    d.Click(d.show);  // masked again, repetition needed again
    EXPECT_TRUE(d.Repeat()->isEnabled());
    EXPECT_EQ(d.Password()->displayText(), QStringLiteral("********"));
    EXPECT_EQ(d.Repeat()->echoMode(), QLineEdit::Password);
    // The repeat field was emptied while the password was shown, so masking again makes the
    // entries differ and enter gives one error.
    d.Click(d.enter);
    EXPECT_EQ(d.prompt.Calls().size(), 1u);
    EXPECT_TRUE(d.Open());

    // Shown again, the repeat is not needed: enter accepts with no new prompt, so the count stays
    // at one.
    d.Click(d.show);
    d.Click(d.enter);
    EXPECT_EQ(d.prompt.Calls().size(), 1u);
    EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(d.dialog.Password(), QStringLiteral("12345678"));
}

// Even with no repetition, the eight-character minimum applies; five characters are refused.
TEST(PasswordDlg, ShownPasswordStillNeedsEightCharacters) {
    Dialog d(PasswordMode::New);
    d.Click(d.show);
    d.Type(d.Password(), "short");
    d.Click(d.enter);
    ASSERT_EQ(d.prompt.Calls().size(), 1u);
    EXPECT_EQ(d.prompt.Calls()[0].text, QStringLiteral("Длина пароля должна составлять не менее 8 символов"));
    EXPECT_TRUE(d.Open());
}

TEST(PasswordDlg, CancelAndCloseEmptyTheTexts) {
    // The close box and the cancel button must behave alike.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Отмена");
        Dialog d(PasswordMode::New);
        d.Type(d.Password(), "12345678");
        d.Type(d.Repeat(), "12345678");
        if (closeBox) {
            d.dialog.close();
        } else {
            d.Click(d.cancel);
        }
        EXPECT_FALSE(d.Open());
        EXPECT_EQ(d.dialog.result(), QDialog::Rejected);
        // Rejecting clears both texts, so Password() reports nothing and the repeat field is
        // empty.
        EXPECT_TRUE(d.dialog.Password().isEmpty());
        EXPECT_TRUE(d.Repeat()->text().isEmpty());
    }
}

// "Ввод" is the dialog's OK: Enter presses it, with its checks, and Escape cancels.
TEST(PasswordDlg, EnterConfirmsAndEscapeCancels) {
    // Both the main Return key and the keypad Enter key act as the dialog's default button.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        Dialog d(PasswordMode::Enter);
        d.Type(d.Password(), "abc");
        QTest::keyClick(d.Password(), key);
        EXPECT_FALSE(d.Open());
        EXPECT_EQ(d.dialog.result(), QDialog::Accepted);
        EXPECT_EQ(d.dialog.Password(), QStringLiteral("abc"));
    }

    Dialog tooShort(PasswordMode::New);
    tooShort.Type(tooShort.Password(), "1234567");
    tooShort.Type(tooShort.Repeat(), "1234567");
    // Return from the repeat field runs the same length check as the button: one warning, and the
    // dialog stays open.
    QTest::keyClick(tooShort.Repeat(), Qt::Key_Return);
    EXPECT_EQ(tooShort.prompt.Calls().size(), 1u);
    EXPECT_TRUE(tooShort.Open());

    Dialog escaped(PasswordMode::Enter);
    escaped.Type(escaped.Password(), "abc");
    // Escape rejects the dialog and empties what was typed.
    QTest::keyClick(escaped.Password(), Qt::Key_Escape);
    EXPECT_FALSE(escaped.Open());
    EXPECT_EQ(escaped.dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(escaped.dialog.Password().isEmpty());
}

// The check's question, answered in the modal dialog (as at start-up, without a window) with its buttons
// and with Enter and Escape.
TEST(PasswordAsker, ReturnsTheEntryOrNothing) {
    test::ScriptedPrompt prompt;
    // Built with no parent window, as at start-up, so the dialog is modal on its own.
    const settings::AskPassword ask = PasswordAsker(prompt, nullptr);
    // Each pair is (accept, use keys); all four combinations are tried.
    const std::pair<bool, bool> cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto& [acceptCase, keysCase] : cases) {
        // Plain copies are made because structured bindings cannot be captured by a lambda before
        // C++20.
        const bool accept = acceptCase;
        const bool keys = keysCase;
        SCOPED_TRACE(accept ? "Ввод" : "Отмена");
        SCOPED_TRACE(keys ? "keys" : "buttons");
        // The zero-delay timer fires only once ask() below has entered the dialog's modal loop. It
        // then polls the top-level widgets until the visible password dialog appears.
        QTimer::singleShot(0, [accept, keys] {
            CPasswordDlg* dialog = nullptr;
            test::RunEventsUntil(
                [&] {
                    for (QWidget* w : QApplication::topLevelWidgets()) {
                        if (auto* d = qobject_cast<CPasswordDlg*>(w); d != nullptr && d->isVisible()) {
                            dialog = d;
                        }
                    }
                    return dialog != nullptr;
                },
                5000);
            ASSERT_NE(dialog, nullptr);
            // The first line edit is the password field, the same order Dialog relies on.
            QLineEdit* edit = dialog->findChildren<QLineEdit*>().at(0);
            TypeText(edit, "Пароль");
            if (keys) {
                QTest::keyClick(edit, accept ? Qt::Key_Return : Qt::Key_Escape);
                // Returning here ensures the keys path never clicks a button as well.
                return;
            }
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                if (b->text() == (accept ? QStringLiteral("Ввод") : QStringLiteral("Отмена"))) {
                    b->click();
                }
            }
        });
        // Blocks in the modal dialog until the timer's actions accept or reject it.
        const std::optional<QString> entry = ask();
        // Accepting yields the typed text; cancelling, by button or by Escape, yields no value.
        EXPECT_EQ(entry, accept ? std::optional(QStringLiteral("Пароль")) : std::nullopt);
    }
}

}  // namespace
}  // namespace qav::panel
