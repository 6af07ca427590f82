// The recorder's cost per record: the snapshot of the live state (the measurement array under its lock, the
// alarm marks, the link flag) and the append to the day file, as the recorder does them once an interval.
#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cstdio>

#include "db_file.h"
#include "recorder.h"
#include "temp_dir.h"

int main() {
    using namespace qav::database;
    qav::test::TempDir dir;
    qav::monitor::MeasureArray measures;
    qav::monitor::AlarmMarks marks;
    for (int i = 0; i < 55; ++i) {
        measures.SetMeasure(i, i * 10);
    }
    marks.SetMark(12);
    qav::monitor::ConnectionState connection;
    connection.connected = true;
    const auto snapshot = MonitorSnapshot(measures, marks, connection);
    const int fd = ::open((dir / "09032024.db").c_str(), O_RDWR | O_CREAT, 0644);
    WriteDbHeader(fd, {9, 3, 2024});

    constexpr int kRecords = 20000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRecords; ++i) {
        _tagSTRUCT_DATA record;
        snapshot(record);
        record.stTime.wSecond = static_cast<uint16_t>(i % 60);
        AppendDbRecord(fd, record);
    }
    const double us = static_cast<double>(timer.nsecsElapsed()) / 1e3 / kRecords;
    ::close(fd);
    std::printf("recorder, per record (snapshot + append): %.1f us, %.4f %% of the shortest interval (1 s)\n",
                us, us / 1e4);
    return 0;
}
