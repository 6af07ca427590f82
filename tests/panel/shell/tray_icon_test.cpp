// CTrayIcon: its menu, and working on without a tray.
#include "tray_icon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QWidget>

namespace qav::panel {
namespace {

TEST(TrayIcon, MenuEntriesInOrder) {
    QWidget panel;
    // The empty icon list is enough for checking the menu.
    CTrayIcon tray({}, &panel);
    QStringList entries;
    for (const QAction* a : tray.Menu()->actions()) {
        // Separators are written as "-", so the list shows where they fall.
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    EXPECT_EQ(entries, QStringList({"Помощь", "-", "База данных", "Настройки КАВ-510", "Настройки программы",
                                    "-", "О программе"}));
}

TEST(TrayIcon, EntriesRequestTheirCommands) {
    QWidget panel;
    CTrayIcon tray({}, &panel);
    QSignalSpy help(&tray, &CTrayIcon::helpRequested);
    QSignalSpy database(&tray, &CTrayIcon::databaseRequested);
    QSignalSpy parameters(&tray, &CTrayIcon::parametersRequested);
    QSignalSpy settings(&tray, &CTrayIcon::settingsRequested);
    QSignalSpy about(&tray, &CTrayIcon::aboutRequested);
    const QList<QAction*> actions = tray.Menu()->actions();
    // The indexes follow the menu order checked in the test above; separators take positions 1 and
    // 5.
    actions[3]->trigger();  // "Настройки КАВ-510"
    EXPECT_EQ(parameters.count(), 1);
    actions[4]->trigger();  // "Настройки программы"
    EXPECT_EQ(settings.count(), 1);
    actions[0]->trigger();
    actions[2]->trigger();
    actions[6]->trigger();
    EXPECT_EQ(help.count(), 1);
    EXPECT_EQ(database.count(), 1);
    EXPECT_EQ(about.count(), 1);
    // Triggering the other entries leaves the parameters and settings counts unchanged, so each
    // entry emits only its own signal.
    EXPECT_EQ(parameters.count(), 1);
    EXPECT_EQ(settings.count(), 1);
}

// The offscreen platform has no tray: nothing is shown, and the state still follows the recorder.
TEST(TrayIcon, WithoutATray) {
    // The test stops here on a platform that does have a tray.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    QWidget panel;
    QPixmap image(16, 16);
    image.fill(Qt::green);
    CTrayIcon tray({QIcon(image), QIcon(image), QIcon(image)}, &panel);
    EXPECT_FALSE(tray.IsShown());
    // Before any Update, the tip is the initial one.
    EXPECT_EQ(tray.CurrentView().tip, QStringLiteral("База данных КАВ-510"));
    // A default RecorderActivity has no recorder thread, which shows the warning image and the
    // "невозможна" tip.
    tray.Update(RecorderActivity{});
    EXPECT_EQ(tray.CurrentView(), (TrayView{TrayImage::Warning, "Запись базы данных невозможна"}));
    // The no-thread update did not move the blink phase. The first recording tick shows the normal
    // image, and the second shows the recording image checked here.
    tray.Update({true, false, true});
    tray.Update({true, false, true});
    EXPECT_EQ(tray.CurrentView(), (TrayView{TrayImage::Recording, "Запись базы данных включена"}));
    // After Remove the tray still reports that it is not shown.
    tray.Remove();
    EXPECT_FALSE(tray.IsShown());
}

}  // namespace
}  // namespace qav::panel
