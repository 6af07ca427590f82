// Loading and plotting a full day (86,400 records, five channels) in the database window, from the double
// click on the day to the painted chart, then zoom and scroll steps, each to the painted chart. Beside it, in
// the same run, the plain way of drawing a day: every record's segment drawn on its own.
// Options: --screenshot FILE saves the window with the day loaded and the cursor on an alarm;
// --hold MS keeps it on the screen that long afterwards (to look at it under Xvfb); --cold drops the system's
// page cache before the first load (root only), so that the first load reads the day from the disk.
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "c_data_dlg.h"
#include "c_graph_mix.h"
#include "db_file.h"
#include "full_day.h"
#include "live_wait.h"
#include "scripted_prompt.h"
#include "temp_dir.h"

namespace {

using qav::database::CGraphMix;

double Ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

struct Figures {
    std::vector<double> ms;
    double Median() {
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    }
    double Max() const { return *std::max_element(ms.begin(), ms.end()); }
};

// The plain alternative: every record's segment drawn with its own call, five channels.
double DrawEverySegment(const qav::database::DbRecords& records, const CGraphMix& chart) {
    QElapsedTimer timer;
    timer.start();
    const qav::database::ChartView& view = chart.View();
    const int rows[] = {0, 1, 15, 32, 36};
    for (int k = 0; k < 5; ++k) {
        QImage layer(chart.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter p(&layer);
        p.setPen(QPen(Qt::red, 1));
        QPoint last(view.X(0), view.Plot().bottom);
        for (const auto& r : records) {
            const QPoint next(view.X(qav::database::SecondsOfDay(r)),
                              view.Y(chart.Scale(k), r.nValue[rows[k]]));
            p.drawLine(last, next);
            last = next;
        }
    }
    return Ms(timer);
}

// Whether the kernel dropped its page cache (the day file among it); only root may ask.
bool DropPageCache() {
    ::sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    drop.flush();
    return drop.good();
}

}  // namespace

int main(int argc, char** argv) {
    const char* screenshot = nullptr;
    int holdMs = 0;
    bool cold = false;
    for (int i = 1; i < argc; ++i) {
        cold = cold || std::strcmp(argv[i], "--cold") == 0;
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0) {
            screenshot = argv[i + 1];
        } else if (std::strcmp(argv[i], "--hold") == 0) {
            holdMs = std::atoi(argv[i + 1]);
        }
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    qav::test::TempDir dir;
    qav::bench::WriteFullDay(dir / "09032024.db");
    qav::settings::SharedSettings settings(dir / "CPL_QAV510.INI");
    settings.Update([](qav::settings::_tagSTRUCT_SETTINGS& s) {
        const int rows[] = {0, 1, 15, 32, 36};
        for (int k = 0; k < 5; ++k) {
            s.nChartChannel[k] = rows[k] + 1;
            s.bChartChannelOn[k] = 1;
        }
        s.bAutoRecord = 0;
    });
    qav::test::ScriptedPrompt prompt;
    qav::database::CDataDlg dlg(
        settings, prompt, dir.Path(), [](qav::database::_tagSTRUCT_DATA&) {},
        qav::database::DesktopDataDlgServices([](const std::function<void()>& work) {
            qav::panel::RunKeepingWindowAlive([&work] {
                work();
                return 0;
            });
        }));
    dlg.show();
    if (!QTest::qWaitForWindowExposed(&dlg)) {
        std::fprintf(stderr, "the window did not show\n");
    }
    QTableWidget* list = dlg.FileList();
    CGraphMix* chart = dlg.Chart();
    const QPoint row = list->visualItemRect(list->item(0, 0)).center();

    // The row is chosen first, as by the operator's first click; the timed double clicks then load it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    const bool dropped = cold && DropPageCache();
    if (cold && !dropped) {
        std::fprintf(stderr, "--cold: the page cache could not be dropped (not root?)\n");
    }
    Figures load;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
        chart->repaint();
        load.ms.push_back(Ms(timer));
        if (chart->Caption().isEmpty()) {
            std::fprintf(stderr, "double click %d loaded nothing\n", i + 1);
            return 1;
        }
        chart->SetCaption({});
    }
    const double first = load.ms.front();
    const double plain = DrawEverySegment(qav::database::ReadDbFile(dir / "09032024.db").records, *chart);

    Figures zoom;
    const QPoint middle(chart->width() / 2, chart->height() / 2);
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(chart, Qt::LeftButton, {}, middle);  // the zoom tool: one step in
        chart->repaint();
        zoom.ms.push_back(Ms(timer));
    }
    Figures scroll;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        QWheelEvent wheel(middle, chart->mapToGlobal(middle), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
        chart->repaint();
        scroll.ms.push_back(Ms(timer));
    }

    std::printf("full day, 86400 records, 5 channels\n");
    std::printf(
        "  double click to painted chart: first %.1f ms%s, median %.1f ms, worst %.1f ms (goal < 150 ms)\n",
        first, dropped ? " (read from the disk)" : "", load.Median(), load.Max());
    std::printf("  zoom step to painted chart:    median %.1f ms, worst %.1f ms (goal < 50 ms)\n",
                zoom.Median(), zoom.Max());
    std::printf("  scroll step to painted chart:  median %.1f ms, worst %.1f ms (goal < 50 ms)\n",
                scroll.Median(), scroll.Max());
    std::printf("  beside it, every segment drawn on its own (5 layers, no load): %.1f ms\n", plain);

    if (screenshot != nullptr) {
        chart->ShowWholeDay();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
        // The information cursor on the third alarm of the day, over the whole day.
        chart->SetMode(CGraphMix::MODE_CURSOR);
        const auto alarm = qav::database::ParseAlarmTime(dlg.AlarmList()->item(2, 2)->text());
        const int seconds = alarm ? (*alarm)[0] * 3600 + (*alarm)[1] * 60 + (*alarm)[2] : 0;
        QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(chart->View().X(seconds), chart->height() / 3));
        QApplication::processEvents();
        dlg.grab().save(QString::fromLocal8Bit(screenshot));
        QTest::qWait(holdMs);
    }
    return 0;
}
