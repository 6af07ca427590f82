// Справка on the offscreen platform: the desktop's browser when it takes the guide, else the program's own
// viewer, one for the program.
#include "help_opener.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QTextBrowser>
#include <QTextDocument>

#include "html_dialog.h"
#include "temp_dir.h"

namespace qav::panel {
namespace {

TEST(HelpOpener, ShowsTheGuideItselfWhenTheDesktopCannot) {
    test::TempDir dir;
    test::WriteBytes(dir / "CPL_QAV510.html", "<html><body><h1>Руководство оператора</h1></body></html>");
    const QUrl guide = QUrl::fromLocalFile(QString::fromStdString((dir / "CPL_QAV510.html").string()));
    QList<QUrl> handed;
    const auto desktop = [&](bool takes) {
        return [&handed, takes](const QUrl& url) {
            handed << url;
            return takes;
        };
    };

    EXPECT_FALSE(OpenHelpAt(QUrl(), desktop(false)));  // no guide: nothing opens, nothing is said
    EXPECT_EQ(OpenHelpViewer(), nullptr);

    EXPECT_TRUE(OpenHelpAt(guide, desktop(true)));
    EXPECT_EQ(handed, QList<QUrl>{guide});
    EXPECT_EQ(OpenHelpViewer(), nullptr);

    EXPECT_TRUE(OpenHelpAt(guide, desktop(false)));
    QTextBrowser* viewer = OpenHelpViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->window()->isVisible());
    EXPECT_EQ(viewer->window()->windowTitle(), QStringLiteral("Справка CPL_QAV510"));
    EXPECT_TRUE(viewer->toPlainText().contains(QStringLiteral("Руководство оператора")));

    EXPECT_TRUE(OpenHelpAt(guide, desktop(false)));
    EXPECT_EQ(OpenHelpViewer(), viewer);  // the open viewer is used again
    viewer->window()->close();
}

// The guide, a report and their pictures are read only from regular files: a FIFO or a link to a device shows
// as missing, neither holding up the program nor reading without end.
TEST(HelpOpener, PagesAndPicturesAreReadOnlyFromRegularFiles) {
    test::TempDir dir;
    const auto fifo = [&](const char* name) { ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0); };
    const auto zero = [&](const char* name) { std::filesystem::create_symlink("/dev/zero", dir / name); };
    fifo("fifo.html");
    fifo("fifo.png");
    zero("zero.html");
    zero("zero.png");
    test::WriteBytes(dir / "picture.png", "picture bytes");
    test::WriteBytes(dir / "page.html",
                     "<html><body><p>Guide</p><img src=\"fifo.png\"><img src=\"zero.png\"></body></html>");
    const auto path = [&](const char* name) { return QString::fromStdString((dir / name).string()); };
    const auto neverOpened = [](const QUrl&) { return false; };

    for (const char* special : {"fifo.html", "zero.html"}) {
        SCOPED_TRACE(special);
        ASSERT_TRUE(OpenHelpAt(QUrl::fromLocalFile(path(special)), neverOpened));
        ASSERT_NE(OpenHelpViewer(), nullptr);
        EXPECT_EQ(OpenHelpViewer()->toPlainText(), QString());
        const CHtmlDialog report(path(special));
        EXPECT_EQ(report.View()->toPlainText(), QString());
    }

    ASSERT_TRUE(OpenHelpAt(QUrl::fromLocalFile(path("page.html")), neverOpened));
    const CHtmlDialog report(path("page.html"));
    for (QTextBrowser* view : {OpenHelpViewer(), report.View()}) {
        EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("Guide")));
        const std::pair<const char*, QByteArray> pictures[] = {
            {"fifo.png", ""}, {"zero.png", ""}, {"picture.png", "picture bytes"}};
        for (const auto& [picture, bytes] : pictures) {
            SCOPED_TRACE(picture);
            const QVariant loaded = view->document()->resource(QTextDocument::ImageResource, QUrl(picture));
            EXPECT_EQ(loaded.toByteArray(), bytes);
        }
    }
    OpenHelpViewer()->window()->close();
}

}  // namespace
}  // namespace qav::panel
