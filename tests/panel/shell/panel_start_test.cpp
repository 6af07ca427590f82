// The panel as an unattended machine starts it: offscreen, connecting to the relay simulator and recording
// from its start, with a damaged day file in its database folder that nobody is there to answer for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDate>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>

#include "db_file.h"
#include "eventually.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::panel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(PanelStart, ADamagedDayFileNeitherStopsTheConnectionNorTheRecording) {
    test::SimProcess sim;
    test::TempDir home;
    const std::string profile = (home / "CPL_QAV510.INI").string();
    const std::string write = std::string(QAV510_PROFILE) + " '" + profile +
                              "' --tcp 127.0.0.1:" + std::to_string(sim.TcpPort()) +
                              " --autoconnect --autorecord";
    ASSERT_EQ(std::system(write.c_str()), 0);
    fs::create_directories(home / "qav_db");
    test::WriteBytes(home / "qav_db" / "01012020.db", std::string(20, 'x'));
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);

    // A screen the panel fits on, so that nothing but the day file could hold it up.
    const fs::path screen = home / "screen.json";
    test::WriteBytes(screen,
                     R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1024, "height": 768,)"
                     R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");

    QProcess panel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QAV510_HOME", QString::fromStdString(home.Path().string()));
    environment.insert("QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + screen.string()));
    // Its own lock and desktop folders, apart from any other panel of this machine.
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((home / "run").string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    environment.insert("HOME", QString::fromStdString(home.Path().string()));
    panel.setProcessEnvironment(environment);
    panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    panel.start(QStringLiteral(QAV510_PANEL), {});
    ASSERT_TRUE(panel.waitForStarted(10000));

    // Today's file, as the panel's clock names it, with records of a connected relay.
    const auto todayFile = [&home] {
        const QDate today = QDate::currentDate();
        return home / "qav_db" /
               database::DbFileName({today.day(), today.month(), today.year()}).toStdString();
    };
    const bool recorded = test::Eventually(
        [&] {
            const database::DbLoad day = database::ReadDbFile(todayFile());
            return day.verdict == database::DB_VALID && day.records.size() >= 2 &&
                   day.records.back().nLink == 1;
        },
        60s);
    EXPECT_TRUE(recorded) << "no connected records in " << todayFile();
    EXPECT_TRUE(fs::exists(home / "qav_db" / "01012020.db")) << "nobody agreed to delete it";
    panel.terminate();
    if (!panel.waitForFinished(10000)) {
        panel.kill();
        panel.waitForFinished(5000);
    }
}

}  // namespace
}  // namespace qav::panel
