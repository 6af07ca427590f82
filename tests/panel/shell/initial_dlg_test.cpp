// CInitialDlg: the checks before the splash, and the splash itself.
#include "initial_dlg.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "screen_check.h"
#include "scripted_prompt.h"
#include "temp_dir.h"

namespace qav::panel {
namespace {

namespace fs = std::filesystem;
using platform::PromptAnswer;

// The offscreen platform's screen (800 x 800 unless configured) is smaller than 1024 x 768, so the question
// comes first. Other screens and scales: screen_fit_test.cpp.
const QSize kOffscreenScreen{800, 800};

// The question this screen must raise. value() throws if SmallScreenQuestion returns none, so on a
// screen of 1024 x 768 or more every test that calls this fails instead of passing without the
// question.
platform::PromptRequest ExpectedQuestion() {
    return SmallScreenQuestion(kOffscreenScreen).value();
}

TEST(InitialDlg, SmallScreenDeclined) {
    // Guards the premise: on a screen of 1024 x 768 or more no question is asked, so the scripted
    // No would never be used and the refusal would go untested.
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), kOffscreenScreen);
    const platform::PromptRequest question = ExpectedQuestion();
    test::TempDir root;
    test::ScriptedPrompt prompt;
    prompt.Script({PromptAnswer::No});
    CInitialDlg splash(prompt, root.Path());
    // Run gives false on No. Declining ends the start before any folder is made, so the settings
    // folder must still be absent.
    EXPECT_FALSE(splash.Run());
    ASSERT_EQ(prompt.Calls().size(), 1u);
    EXPECT_EQ(prompt.Calls()[0], question);
    EXPECT_FALSE(fs::exists(root / "qav_settings"));
}

TEST(InitialDlg, FolderCannotBeCreated) {
    struct Case {
        const char* fileInPlace;
        QString message;
    };
    // A plain file under a folder's name blocks that folder. Each case expects the message for the
    // folder it blocks, after a Yes to the screen question.
    const Case cases[] = {{"qav_settings", "Невозможно создать каталог настроек КАВ-510"},
                          {"qav_db", "Невозможно создать каталог базы данных КАВ-510"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileInPlace);
        test::TempDir root;
        test::WriteBytes(root / c.fileInPlace, "x");
        test::ScriptedPrompt prompt;
        prompt.Script({PromptAnswer::Yes});
        CInitialDlg splash(prompt, root.Path());
        EXPECT_FALSE(splash.Run());
        const auto calls = prompt.Calls();
        // Exactly two prompts: the screen question, then the error. The splash is not left visible
        // after the failure.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0], ExpectedQuestion());
        EXPECT_EQ(calls[1], (platform::PromptRequest{c.message, "Ошибка", platform::PromptIcon::Error}));
        EXPECT_FALSE(splash.isVisible());
    }
}

TEST(InitialDlg, ShowsForThreeSecondsWhateverTheKeys) {
    test::TempDir root;
    test::ScriptedPrompt prompt;
    prompt.Script({PromptAnswer::Yes});
    CInitialDlg splash(prompt, root.Path());
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Приветствие"));
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    const QLabel* picture = splash.findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().deviceIndependentSize().toSize(), QSize(500, 190));

    QRect shownAt;
    bool stillShown = false;
    // At 500 ms, well inside the display time, Escape, Return and close() are all tried.
    // processEvents lets them take effect before visibility is sampled, so stillShown being true
    // means none of them ended the splash early.
    QTimer::singleShot(500, &splash, [&] {
        shownAt = splash.geometry();
        QTest::keyClick(&splash, Qt::Key_Escape);
        QTest::keyClick(&splash, Qt::Key_Return);
        splash.close();
        QCoreApplication::processEvents();
        stillShown = splash.isVisible();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(splash.Run());
    // The bounds of 2900 and 8000 ms allow timer slack around three seconds without letting a hang
    // pass.
    EXPECT_GE(elapsed.elapsed(), 2900);
    EXPECT_LT(elapsed.elapsed(), 8000);
    EXPECT_TRUE(stillShown);

    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(shownAt.size(), QSize(500, 190));
    // Centred in the available area, offset by half the 500 x 190 picture (250 and 95). For
    // example, an 800 x 800 area at the origin gives a top left of 150, 305.
    EXPECT_EQ(shownAt.topLeft(),
              QPoint(work.x() + work.width() / 2 - 250, work.y() + work.height() / 2 - 95));
    // A successful Run leaves both folders made in the root.
    EXPECT_TRUE(fs::is_directory(root / "qav_settings"));
    EXPECT_TRUE(fs::is_directory(root / "qav_db"));
}

}  // namespace
}  // namespace qav::panel
