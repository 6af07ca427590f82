// Справка on the offscreen platform: the desktop's browser when it takes the guide, else the program's own
// viewer, one for the program.
#include "help_opener.h"

#include <gtest/gtest.h>

#include <QTextBrowser>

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

}  // namespace
}  // namespace qav::panel
