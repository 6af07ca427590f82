// CAboutDlg: texts, theme colours, its buttons and the guide.
#include "about_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "QAV508DLL.h"
#include "cx_label.h"
#include "cx_led.h"
#include "help_file.h"
#include "scripted_prompt.h"
#include "temp_dir.h"
#include "widget_check.h"

namespace qav::panel {
namespace {

// Collects the texts of every QLabel descendant, not only direct children, because findChildren
// searches recursively.
QStringList LabelTexts(const QWidget& w) {
    QStringList texts;
    for (const QLabel* l : w.findChildren<QLabel*>()) {
        texts << l->text();
    }
    return texts;
}

// Returns the button whose text matches exactly. If there is none, it records a test failure and
// returns null, which the later click then receives.
QPushButton* ButtonNamed(const QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// Records the URLs the program asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every URL handed to open, in order. opened fires after each one, so a test can observe the
    // moment of opening.
    QList<QUrl> urls;
signals:
    void opened();
public slots:
    void open(const QUrl& url) {
        urls << url;
        emit opened();
    }
};

TEST(AboutDlg, Texts) {
    test::ScriptedPrompt prompt;
    const Maker maker{QStringLiteral("ООО «Релейные системы»"), QStringLiteral("www.relay-maker.ru")};
    CAboutDlg about(settings::DefaultSettings(), prompt, nullptr, maker);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О Программе CPL_QAV510"));
    const QStringList texts = LabelTexts(about);
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Версия прошивки с %1 по %2").arg(dll_nVerMinor).arg(dll_nVerMajor)));
    EXPECT_TRUE(texts.contains(QStringLiteral("Версия программы %1.%2")
                                   .arg(QAV_PROJECT_VERSION_MAJOR)
                                   .arg(QAV_PROJECT_VERSION_MINOR)));
    EXPECT_TRUE(texts.contains(maker.name));
    EXPECT_EQ(
        texts.filter(QStringLiteral("<a href=\"http://www.relay-maker.ru\">www.relay-maker.ru</a>")).size(),
        1);
    const auto* title = about.findChild<controls::CXLabel*>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Text(), QStringLiteral("Панель управления КАВ-510"));
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pointSize(), 12);
    // Three buttons: OK, Системная Инф. and Справка, each pressed by name in the tests below.
    EXPECT_EQ(about.findChildren<QPushButton*>().size(), 3);
}

// Without a maker in the build configuration the box leaves the maker out instead of a placeholder.
TEST(AboutDlg, NoMakerNoMakerLines) {
    test::ScriptedPrompt prompt;
    // An empty Maker must leave no link and no example text among the labels.
    CAboutDlg about(settings::DefaultSettings(), prompt, nullptr, Maker{});
    const QStringList texts = LabelTexts(about);
    EXPECT_TRUE(texts.filter(QStringLiteral("href")).isEmpty());
    EXPECT_TRUE(texts.filter(QStringLiteral("example")).isEmpty());
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Версия прошивки с %1 по %2").arg(dll_nVerMinor).arg(dll_nVerMajor)));
}

// The picture and the two globes, steadily lit.
TEST(AboutDlg, Pictures) {
    test::ScriptedPrompt prompt;
    CAboutDlg about(settings::DefaultSettings(), prompt);
    // findChild returns the first QLabel found, which here carries the picture.
    EXPECT_FALSE(about.findChild<QLabel*>()->pixmap().isNull());
    const QList<controls::CXLed*> globes = about.findChildren<controls::CXLed*>();
    ASSERT_EQ(globes.size(), 2);
    for (const controls::CXLed* globe : globes) {
        EXPECT_EQ(globe->State(), 1);
        EXPECT_FALSE(globe->IsBlinking());
        EXPECT_EQ(globe->size(), QSize(48, 48));
    }
}

// Theme 1 paints the box and the title in the settings' colours, otherwise in the system's.
TEST(AboutDlg, ThemeColours) {
    test::ScriptedPrompt prompt;
    settings::_tagSTRUCT_SETTINGS themed = settings::DefaultSettings();
    // Colours keep red in the lowest byte. So 0x00402010 gives red 0x10 = 16, green 0x20 = 32 and
    // blue 0x40 = 64, and 0x0000FFFF gives red and green 255 with blue 0.
    themed.nTheme = 1;
    themed.nColorBack = 0x00402010;  // rgb(16, 32, 64)
    themed.nColorText = 0x0000FFFF;  // yellow
    CAboutDlg about(themed, prompt);
    about.show();
    const QImage image = test::Render(about);
    // Pixel (2, 2) is read near the corner to sample the box's background.
    EXPECT_EQ(test::PixelAt(image, 2, 2), QColor(16, 32, 64));
    const auto* title = about.findChild<controls::CXLabel*>();
    EXPECT_EQ(title->BackgroundColor(), QColor(16, 32, 64));
    EXPECT_EQ(title->TextColor(), QColor(255, 255, 0));
    EXPECT_EQ(about.findChild<QLabel*>()->palette().color(QPalette::WindowText), QColor(255, 255, 0));

    settings::_tagSTRUCT_SETTINGS system = themed;
    system.nTheme = 0;
    CAboutDlg plain(system, prompt);
    plain.show();
    // Theme 0 ignores the settings' colours: the background is the palette's Button colour, and
    // the title is not painted in the themed back colour.
    EXPECT_EQ(test::PixelAt(test::Render(plain), 2, 2), plain.palette().color(QPalette::Button));
    EXPECT_NE(plain.findChild<controls::CXLabel*>()->BackgroundColor(), QColor(16, 32, 64));
}

TEST(AboutDlg, SystemInformationAndOk) {
    test::ScriptedPrompt prompt;
    CAboutDlg about(settings::DefaultSettings(), prompt);
    about.show();
    // System information goes through the prompt, with the running Qt version in its text, and the
    // box stays open.
    QTest::mouseClick(ButtonNamed(about, QStringLiteral("Системная Инф.")), Qt::LeftButton);
    ASSERT_EQ(prompt.Calls().size(), 1u);
    EXPECT_EQ(prompt.Calls()[0].caption, QStringLiteral("Системная информация"));
    EXPECT_TRUE(prompt.Calls()[0].text.contains(QString::fromLatin1(qVersion())));
    EXPECT_TRUE(about.isVisible());

    // Neither Escape nor Return closes the box; only OK does, and it accepts.
    QTest::keyClick(&about, Qt::Key_Escape);
    QTest::keyClick(&about, Qt::Key_Return);
    EXPECT_TRUE(about.isVisible());

    QTest::mouseClick(ButtonNamed(about, QStringLiteral("OK")), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

// "Справка" and F1 close the box and open the guide beside the program, once no modal box is left to keep the
// guide's window from taking input; without the guide nothing happens and the box stays.
TEST(AboutDlg, Help) {
    UrlRecorder recorder;
    // Sends file URLs to the recorder's slot, which setUrlHandler takes by name as a string.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    qputenv("BROWSER", "recorder");  // the desktop counts as having a browser: the guide goes to the recorder
    test::ScriptedPrompt prompt;
    CAboutDlg about(settings::DefaultSettings(), prompt);
    about.show();

    // The guide must not exist yet, so both Справка and F1 do nothing: no URL is opened and the
    // box stays visible.
    const std::filesystem::path guide = ProgramFolder() / kHelpFileName;
    ASSERT_FALSE(std::filesystem::exists(guide));
    QTest::mouseClick(ButtonNamed(about, QStringLiteral("Справка")), Qt::LeftButton);
    QTest::keyClick(&about, Qt::Key_F1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.urls.isEmpty());
    EXPECT_TRUE(about.isVisible());

    test::WriteBytes(guide, "<html></html>");
    // Runs ask from inside about.exec() through a zero-delay timer and records the active modal
    // widget at the moment the URL is opened. It waits up to 2000 for the opening, then
    // disconnects so the next run records afresh.
    const auto openedAsModal = [&](const std::function<void()>& ask) {
        QList<QWidget*> modalAtOpening;
        QObject::connect(&recorder, &UrlRecorder::opened, &recorder,
                         [&] { modalAtOpening << QApplication::activeModalWidget(); });
        QTimer::singleShot(0, ask);
        about.exec();  // as the program shows it
        EXPECT_EQ(about.result(), QDialog::Accepted);
        test::RunEventsUntil([&] { return !modalAtOpening.isEmpty(); }, 2000);
        QObject::disconnect(&recorder, &UrlRecorder::opened, &recorder, nullptr);
        return modalAtOpening;
    };
    // A null modal widget means the guide was opened only after exec had returned.
    EXPECT_EQ(openedAsModal(
                  [&] { QTest::mouseClick(ButtonNamed(about, QStringLiteral("Справка")), Qt::LeftButton); }),
              QList<QWidget*>{nullptr});
    EXPECT_EQ(openedAsModal([&] { QTest::keyClick(&about, Qt::Key_F1); }), QList<QWidget*>{nullptr});
    // Cleanup comes before the final non-fatal checks, so no guide, handler or BROWSER setting is
    // left behind.
    std::filesystem::remove(guide);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    qunsetenv("BROWSER");

    const QUrl expected = QUrl::fromLocalFile(QString::fromStdString(guide.string()));
    // Two openings of the guide's local-file URL, and no prompt even while the guide was missing.
    EXPECT_EQ(recorder.urls, QList<QUrl>({expected, expected}));
    EXPECT_TRUE(prompt.Calls().empty());
}

}  // namespace
}  // namespace qav::panel

#include "about_dlg_test.moc"
