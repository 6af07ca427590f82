// The message-box Prompt: its boxes, and boxes asked for by worker threads.
#include "message_box_prompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <future>
#include <memory>
#include <thread>

#include "widget_check.h"

namespace qav::panel {
namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;
using platform::PromptRequest;

// The test holds no pointer to the box Ask shows, so it is looked up among the top-level windows;
// returns null when none is visible.
QMessageBox* ShownBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

QMessageBox* WaitForBox() {
    QMessageBox* box = nullptr;
    // The assignment inside the predicate keeps the box that ended the wait; if none shows within
    // 5000 ms, box stays null, which callers assert against.
    test::RunEventsUntil([&] { return (box = ShownBox()) != nullptr; }, 5000);
    return box;
}

// The box's buttons, left to right.
std::vector<QPushButton*> Buttons(QMessageBox* box) {
    // The order comes from each button's x position mapped into the box, so the result matches
    // what the operator sees whatever order buttons() returns.
    std::vector<QPushButton*> buttons;
    for (QAbstractButton* b : box->buttons()) {
        buttons.push_back(qobject_cast<QPushButton*>(b));
    }
    std::sort(buttons.begin(), buttons.end(), [box](QPushButton* a, QPushButton* b) {
        return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
    });
    return buttons;
}

QStringList Texts(const std::vector<QPushButton*>& buttons) {
    QStringList texts;
    for (QPushButton* b : buttons) {
        texts << b->text();
    }
    return texts;
}

// Runs `answer` on the box as soon as it is shown by a call on the user-interface thread.
void WhenShown(std::function<void(QMessageBox*)> answer) {
    // A zero-delay single shot runs once the event loop of the Ask called next is spinning, so the
    // box is found and answered from inside that loop; a failing ASSERT_NE only returns from this
    // lambda and leaves the box open.
    QTimer::singleShot(0, [answer] {
        QMessageBox* box = WaitForBox();
        ASSERT_NE(box, nullptr);
        answer(box);
    });
}

void Click(QMessageBox* box, const QString& text) {
    for (QPushButton* b : Buttons(box)) {
        if (b->text() == text) {
            b->click();
            return;
        }
    }
    // Reached only when no button has this text; the box is left unanswered.
    ADD_FAILURE() << "no button " << text.toStdString();
}

TEST(MessageBoxPrompt, ButtonsInOrderWithRussianTexts) {
    struct Case {
        PromptButtons buttons;
        QStringList texts;
    };
    // Each case lists the texts in on-screen order, and AnswersOf is expected to give the answers
    // in that same order, so clicking button i must make Ask return answers[i].
    const Case cases[] = {
        {PromptButtons::Ok, {"ОК"}},
        {PromptButtons::OkCancel, {"ОК", "Отмена"}},
        {PromptButtons::YesNo, {"Да", "Нет"}},
        {PromptButtons::YesNoCancel, {"Да", "Нет", "Отмена"}},
        {PromptButtons::RetryCancel, {"Повтор", "Отмена"}},
        {PromptButtons::AbortRetryIgnore, {"Прервать", "Повтор", "Пропустить"}},
        {PromptButtons::CancelTryContinue, {"Отмена", "Повторить", "Продолжить"}},
    };
    QMessageBoxPrompt prompt;
    for (const Case& c : cases) {
        const auto answers = platform::AnswersOf(c.buttons);
        for (std::size_t i = 0; i < answers.size(); ++i) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(c.buttons) << " button " << i);
            QStringList shown;
            // Capturing shown and i by reference works because Ask does not return until this
            // click has ended the box.
            WhenShown([&](QMessageBox* box) {
                shown = Texts(Buttons(box));
                Buttons(box)[i]->click();
            });
            EXPECT_EQ(prompt.Ask({"?", "Тест", PromptIcon::Question, c.buttons}), answers[i]);
            EXPECT_EQ(shown, c.texts);
        }
    }
}

TEST(MessageBoxPrompt, TextCaptionIconDefaultAndTopmost) {
    QMessageBoxPrompt prompt;
    WhenShown([](QMessageBox* box) {
        EXPECT_EQ(box->text(), QStringLiteral("Первая строка\nвторая <b>строка</b>\n\nконец"));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Внимание"));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(box->defaultButton(), Buttons(box)[1]);
        EXPECT_EQ(box->parentWidget(), nullptr);
        Click(box, "Нет");
    });
    // The fifth field picks the default button by its left-to-right index (1 selects the second,
    // Нет) and the sixth asks for a topmost box; the \r\n must come out as \n, and plain-text
    // format shows <b> as literal characters.
    EXPECT_EQ(prompt.Ask({"Первая строка\r\nвторая <b>строка</b>\r\n\nконец", "Внимание", PromptIcon::Warning,
                          PromptButtons::YesNo, 1, true}),
              PromptAnswer::No);

    WhenShown([](QMessageBox* box) {
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(box->defaultButton(), Buttons(box)[0]);
        Click(box, "ОК");
    });
    // With buttons, default index and topmost left out, the box gets only ОК, its first button as
    // default and no stay-on-top flag.
    EXPECT_EQ(prompt.Ask({"x", "Ошибка", PromptIcon::Error}), PromptAnswer::Ok);
}

// Closing a box counts as Cancel, or Ok for a box with only that button; other boxes stay open.
TEST(MessageBoxPrompt, ClosingTheBox) {
    QMessageBoxPrompt prompt;
    WhenShown([](QMessageBox* box) { box->close(); });
    EXPECT_EQ(prompt.Ask({"x", "c", PromptIcon::None, PromptButtons::Ok}), PromptAnswer::Ok);
    WhenShown([](QMessageBox* box) { box->close(); });
    EXPECT_EQ(prompt.Ask({"x", "c", PromptIcon::None, PromptButtons::YesNoCancel}), PromptAnswer::Cancel);

    // A Yes/No box has no Cancel, so neither close() nor Escape may end it: after processEvents
    // lets the key take effect the box must still be visible, and only the click on Да answers.
    WhenShown([](QMessageBox* box) {
        box->close();
        QTest::keyClick(box, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(box->isVisible());
        Click(box, "Да");
    });
    EXPECT_EQ(prompt.Ask({"x", "c", PromptIcon::None, PromptButtons::YesNo}), PromptAnswer::Yes);
}

// A box opens centred on the window the operator works in, not somewhere on the screen.
TEST(MessageBoxPrompt, OpensCentredOnTheActiveWindow) {
    QWidget window;
    window.setGeometry(40, 60, 700, 500);
    window.show();
    window.activateWindow();
    // The window must be active before Ask, since the box is expected to take it as its parent and
    // centre on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QMessageBoxPrompt prompt;
    QPoint boxCentre;
    WhenShown([&](QMessageBox* box) {
        EXPECT_EQ(box->parentWidget(), &window);
        boxCentre = box->frameGeometry().center();
        Click(box, "ОК");
    });
    prompt.Ask({"Выйти из программы?", "КАВ-510", PromptIcon::Question, PromptButtons::Ok});
    const QPoint offset = boxCentre - window.frameGeometry().center();
    // The centres may differ by four pixels of Manhattan distance to allow for rounding; an offset
    // of 3,1 passes, 3,2 fails.
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
    window.close();
    QCoreApplication::processEvents();

    // The window going while its box is up takes the box along, and the question ends unanswered.
    auto* doomed = new QWidget;
    doomed->show();
    doomed->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(doomed));
    WhenShown([doomed](QMessageBox*) { delete doomed; });
    // No is also what EscapeAnswer gives for YesNo, tested below.
    EXPECT_EQ(prompt.Ask({"x", "c", PromptIcon::None, PromptButtons::YesNo}), PromptAnswer::No);
}

// Answers the boxes as they appear, from inside whichever box's event loop is running: `answer` gets each
// newly shown box once.
class BoxAnswerer {
public:
    // A timer keeps firing inside nested event loops, including the one a shown box runs, so every
    // 10 ms the answerer can find boxes asked for by other threads; answered_ keeps a box still
    // visible on the next tick from being handed to answer_ twice.
    explicit BoxAnswerer(std::function<void(QMessageBox*)> answer) : answer_(std::move(answer)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box != nullptr && box->isVisible() && !answered_.contains(box)) {
                    answered_ << box;
                    answer_(box);
                }
            }
        });
        timer_.start(10);
    }

private:
    std::function<void(QMessageBox*)> answer_;
    QList<QMessageBox*> answered_;
    QTimer timer_;
};

template <class T>
bool Ready(const std::future<T>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

TEST(MessageBoxPrompt, AskedFromAWorkerThread) {
    QMessageBoxPrompt prompt;
    std::thread::id asker;
    auto answer = std::async(std::launch::async, [&] {
        asker = std::this_thread::get_id();
        return prompt.Ask({"Повторить?", "Ошибка", PromptIcon::Error, PromptButtons::YesNo, 0, true});
    });
    int boxes = 0;
    const BoxAnswerer answerer([&](QMessageBox* box) {
        ++boxes;
        // The box must belong to the application's thread even though Ask was called on a worker.
        EXPECT_EQ(box->thread(), QApplication::instance()->thread());
        EXPECT_EQ(box->text(), QStringLiteral("Повторить?"));
        // The worker waits for the answer.
        EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
        Click(box, "Нет");
    });
    // Events must keep running on this thread, for the worker's request to reach it and for the
    // answerer's timer to fire.
    ASSERT_GE(test::RunEventsUntil([&] { return Ready(answer); }, 5000), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(answer.get(), PromptAnswer::No);
    EXPECT_NE(asker, std::this_thread::get_id());
}

TEST(MessageBoxPrompt, WorkersAskAtTheSameTime) {
    QMessageBoxPrompt prompt;
    auto first = std::async(std::launch::async, [&] {
        return prompt.Ask({"1", "c", PromptIcon::None, PromptButtons::OkCancel});
    });
    auto second = std::async(std::launch::async, [&] {
        return prompt.Ask({"2", "c", PromptIcon::None, PromptButtons::OkCancel});
    });
    // Each box is answered by its text, so the two answers stay apart whichever worker's box shows
    // first.
    const BoxAnswerer answerer([](QMessageBox* box) { Click(box, box->text() == "1" ? "ОК" : "Отмена"); });
    ASSERT_GE(test::RunEventsUntil([&] { return Ready(first) && Ready(second); }, 5000), 0);
    EXPECT_EQ(first.get(), PromptAnswer::Ok);
    EXPECT_EQ(second.get(), PromptAnswer::Cancel);
}

// A worker must not wait for ever when the prompt goes away before its box could be shown.
TEST(MessageBoxPrompt, WorkerReleasedWhenThePromptEnds) {
    // Held in a unique_ptr so it can be destroyed while the worker is still inside Ask.
    auto prompt = std::make_unique<QMessageBoxPrompt>();
    std::promise<void> asking;
    auto answer = std::async(std::launch::async, [&] {
        // Signalled just before Ask, since nothing can be signalled from inside it; the sleep
        // below covers the gap until the request is queued.
        asking.set_value();
        return prompt->Ask({"?", "c", PromptIcon::None, PromptButtons::YesNo});
    });
    asking.get_future().wait();
    // The request is queued once the worker blocks; give it the moment it needs.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Destroyed with no event loop running, so the queued box was never shown; the worker's Ask
    // must still return.
    prompt.reset();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(answer.get(), PromptAnswer::No);
    // Runs anything still queued, to show that no box appears once the prompt is gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownBox(), nullptr);
}

TEST(MessageBoxPrompt, EscapeAnswer) {
    // Where Cancel is among the buttons it is the answer; otherwise Ok, No or Abort, as a close or
    // Escape gives in ClosingTheBox.
    EXPECT_EQ(QMessageBoxPrompt::EscapeAnswer(PromptButtons::Ok), PromptAnswer::Ok);
    EXPECT_EQ(QMessageBoxPrompt::EscapeAnswer(PromptButtons::OkCancel), PromptAnswer::Cancel);
    EXPECT_EQ(QMessageBoxPrompt::EscapeAnswer(PromptButtons::YesNo), PromptAnswer::No);
    EXPECT_EQ(QMessageBoxPrompt::EscapeAnswer(PromptButtons::YesNoCancel), PromptAnswer::Cancel);
    EXPECT_EQ(QMessageBoxPrompt::EscapeAnswer(PromptButtons::AbortRetryIgnore), PromptAnswer::Abort);
    EXPECT_EQ(QMessageBoxPrompt::EscapeAnswer(PromptButtons::CancelTryContinue), PromptAnswer::Cancel);
}

}  // namespace
}  // namespace qav::panel
