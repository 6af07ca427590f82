// The recorder against the real poller on the relay simulator: records at the interval with the values the
// simulator serves, pause, resume and stop, the automatic start, a damaged file of today, the roll-over at
// midnight on a clock the test sets, and a day that cannot be written for a while.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "connection_manager.h"
#include "db_file.h"
#include "db_fixtures.h"
#include "eventually.h"
#include "fake_relay.h"
#include "recorder.h"
#include "recording_views.h"
#include "scripted_prompt.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::database {
namespace {

using namespace std::chrono_literals;
using qav::test::Eventually;
using qav::test::SimProcess;
using qav::test::TempDir;

// Counts calls that update the buttons and arm a list refresh, and keeps each notice shown. The
// counters are atomic and the notices are guarded by the mutex, so the test can read them while
// the recorder runs.
struct CountingView final : RecorderView {
    void UpdateRecordButtons() override { ++updates; }
    void ArmListRefresh() override { ++refreshes; }
    void ShowNotice(const platform::PromptRequest& box) override {
        const std::lock_guard lock(mutex);
        notices.push_back(box);
    }
    // Returns a copy taken under the lock, so the caller can look at it while more notices arrive.
    std::vector<platform::PromptRequest> Notices() const {
        const std::lock_guard lock(mutex);
        return notices;
    }
    std::atomic<int> updates{0};
    std::atomic<int> refreshes{0};
    mutable std::mutex mutex;
    std::vector<platform::PromptRequest> notices;
};

// A clock that runs from a chosen moment at the real pace.
class TestClock {
public:
    // The elapsed time comes from the steady clock, so changes to the system clock do not move
    // this clock.
    explicit TestClock(const QDateTime& start) : start_(start), origin_(std::chrono::steady_clock::now()) {}
    LocalMoment operator()() const {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin_);
        // Adding the elapsed milliseconds to the chosen start lets the clock cross midnight or a
        // year's end in real time. For example, 23:59:57 becomes 00:00:00 of the next day three
        // seconds later.
        const QDateTime now = start_.addMSecs(elapsed.count());
        return {{now.date().day(), now.date().month(), now.date().year()},
                now.time().hour(),
                now.time().minute(),
                now.time().second()};
    }

private:
    QDateTime start_;
    std::chrono::steady_clock::time_point origin_;
};

// The monitoring side of a connected panel, without a window.
struct Monitor {
    explicit Monitor(const SimProcess& sim) {
        settings.port = QStringLiteral("Modbus TCP");
        settings.ipAddress = 0x7F000001;
        settings.tcpPort = sim.TcpPort();
        settings.timeoutMs = 300;
        settings.retries = 1;
    }
    // Shutdown is called in the destructor body, so it runs while every member still exists.
    ~Monitor() { manager.Shutdown(); }

    monitor::ConnectionSettings settings;
    monitor::test::RecordingConnectionView view;
    qav::test::ScriptedPrompt prompt;
    monitor::MeasureArray measures;
    monitor::AlarmMarks marks;
    monitor::test::LockedDisplay display;
    monitor::ConnectionState state;
    monitor::LinkRegisterSource source;
    // The retries are read through the lambda on each use, so the poller sees the current
    // settings.
    monitor::PollerDeps deps{source,  measures,   marks,
                             display, state.link, [this] { return settings.retries; }};
    // The poller and manager are declared after everything they take by reference, so those
    // members are built first.
    monitor::Poller poller{deps};
    monitor::ConnectionManager manager{
        view, prompt, poller, measures, state, [this] { return settings; }, [] { return true; }};
};

struct RecorderRig {
    // The recorder writes into the rig's folder, reads the interval from the atomic on each call,
    // and gets the automatic-start flag captured here. dir, interval, prompt and view are declared
    // before recorder, so they exist when it is built.
    RecorderRig(std::function<LocalMoment()> clock, std::function<void(_tagSTRUCT_DATA&)> snapshot,
                bool autoRecord = false)
        : recorder({dir.Path(), std::move(clock), [this] { return interval.load(); },
                    [autoRecord] { return autoRecord; }, std::move(snapshot), prompt, view}) {}

    DbLoad Day(const DbDate& date) const { return ReadDbFile(dir / DbFileName(date).toStdString()); }

    TempDir dir;
    // Atomic because the recorder reads it through the lambda while a test may set it, as the 60 s
    // test does.
    std::atomic<int> interval{1};
    qav::test::ScriptedPrompt prompt;
    CountingView view;
    Recorder recorder;
};

// Noon keeps each test far from midnight, so its records fall on 9 March 2024 with hour 12.
const QDateTime kNoon(QDate(2024, 3, 9), QTime(12, 0, 0));

TEST(Recorder, RecordsWhatThePollerServesAtTheInterval) {
    SimProcess sim({"--param", "151=50"});
    Monitor m(sim);
    // The test goes on only if the simulator's reply starts with ok.
    ASSERT_EQ(sim.Command("set 45 231").rfind("ok", 0), 0u);
    m.manager.Press();
    ASSERT_TRUE(m.state.connected.load());
    ASSERT_EQ(sim.Command("alarm 12 380").rfind("ok", 0), 0u);
    // Recording begins only once the poller has served both the measure and the alarm mark, so
    // every record must hold them.
    ASSERT_TRUE(Eventually([&] { return m.measures.GetMeasure(15) == 231 && m.marks.IsMarked(12); }));

    RecorderRig rig(TestClock(kNoon), MonitorSnapshot(m.measures, m.marks, m.state));
    ASSERT_TRUE(rig.recorder.StartThread());
    // With the thread running but nothing pressed, recording is off.
    EXPECT_EQ(rig.recorder.StatusText(), "Запись базы данных отключена");
    EXPECT_TRUE(rig.recorder.Record());  // from Off: the list is refreshed later
    // With recording on, the first of the three buttons is disabled and the other two are enabled.
    EXPECT_EQ(rig.recorder.Buttons(), (RecordButtons{false, true, true}));
    EXPECT_EQ(rig.recorder.StatusText(), "Запись базы данных включена");
    // At a 1 s interval, three records come well within the 20 s allowed.
    ASSERT_TRUE(Eventually([&] { return rig.Day({9, 3, 2024}).records.size() >= 3; }, 20s));

    rig.recorder.Pause();
    EXPECT_EQ(rig.recorder.Buttons(), (RecordButtons{true, true, false}));
    EXPECT_EQ(rig.recorder.StatusText(), "Запись базы данных приостановлена");
    std::this_thread::sleep_for(2500ms);  // a write already under way when pausing still lands
    const std::size_t paused = rig.Day({9, 3, 2024}).records.size();
    std::this_thread::sleep_for(2500ms);
    // While paused, the count stays where it was after the in-flight write.
    EXPECT_EQ(rig.Day({9, 3, 2024}).records.size(), paused);
    EXPECT_FALSE(rig.recorder.Record());  // resuming does not refresh the list
    EXPECT_TRUE(Eventually([&] { return rig.Day({9, 3, 2024}).records.size() > paused; }, 5s));

    rig.recorder.Stop();
    // Stop can return before the last write has finished, and Busy tells when it has.
    EXPECT_TRUE(Eventually([&] { return !rig.recorder.Busy(); }, 2s));
    EXPECT_EQ(rig.recorder.Buttons(), (RecordButtons{true, false, false}));
    const DbLoad day = rig.Day({9, 3, 2024});
    std::this_thread::sleep_for(2500ms);
    // Once stopped, no record is added.
    EXPECT_EQ(rig.Day({9, 3, 2024}).records.size(), day.records.size());

    EXPECT_EQ(day.date, (DbDate{9, 3, 2024}));
    for (std::size_t i = 0; i < day.records.size(); ++i) {
        const _tagSTRUCT_DATA& r = day.records[i];
        EXPECT_EQ(r.nLink, 1);
        EXPECT_EQ(r.nValue[15], 231);
        EXPECT_EQ(r.bAlarm[12], 1);
        // Alarm 12 is the only flag set in each record, and value 15 holds the 231 the simulator
        // was given.
        EXPECT_EQ(std::count(std::begin(r.bAlarm), std::end(r.bAlarm), 1), 1);
        EXPECT_EQ(r.stTime.wHour, 12);
        if (i > 0) {
            // One interval (plus the write) apart; a pause leaves a longer gap.
            EXPECT_GE(SecondsOfDay(r) - SecondsOfDay(day.records[i - 1]), 1);
        }
    }
    // A normal run never prompts the operator.
    EXPECT_TRUE(rig.prompt.Calls().empty());
}

// Right after connecting the snapshot holds nothing of the relay yet: no record may pass it off as measured.
TEST(Recorder, RecordsNoConnectionBeforeItsFirstFullPass) {
    monitor::MeasureArray measures;
    monitor::AlarmMarks marks;
    monitor::ConnectionState state;
    const auto snapshot = MonitorSnapshot(measures, marks, state);
    // Connected but before the first full pass, the snapshot writes link 0, all values zero and no
    // alarms. This holds whatever the measures and marks contain and whatever the record held
    // before.
    state.connected.store(true);
    measures.SetMeasure(0, 4550);  // a current scaled before the settings were read
    marks.SetMark(12);
    _tagSTRUCT_DATA early{};
    early.nLink = 1;
    early.nValue[3] = 7;
    snapshot(early);
    EXPECT_EQ(early.nLink, 0);
    EXPECT_EQ(std::count(std::begin(early.nValue), std::end(early.nValue), 0), kValueCount);
    EXPECT_EQ(std::count(std::begin(early.bAlarm), std::end(early.bAlarm), 0), kAlarmFlags);

    // After the first pass, the same measures and marks go into the record as they are, with link
    // 1.
    state.link.firstPassDone.store(true);
    measures.SetMeasure(0, 455);
    _tagSTRUCT_DATA measured{};
    snapshot(measured);
    EXPECT_EQ(measured.nLink, 1);
    EXPECT_EQ(measured.nValue[0], 455);
    EXPECT_EQ(measured.bAlarm[12], 1);
}

TEST(Recorder, StartsByItselfAndEndsWithoutAnotherRecord) {
    RecorderRig rig(
        TestClock(kNoon), [](_tagSTRUCT_DATA& r) { r.nValue[0] = 7; }, true);
    // With a 60 s interval, the only record is the one written on the automatic start.
    rig.interval = 60;
    ASSERT_TRUE(rig.recorder.StartThread());
    ASSERT_TRUE(Eventually([&] { return rig.Day({9, 3, 2024}).records.size() == 1; }));
    EXPECT_EQ(rig.recorder.State(), RECORD_ON);
    // Starting by itself also arms a refresh of the day list.
    EXPECT_GE(rig.view.refreshes.load(), 1);
    // This snapshot sets no link, so the stored record holds link 0.
    EXPECT_EQ(rig.Day({9, 3, 2024}).records[0].nLink, 0);

    // Ending interrupts the interval's wait: the thread ends long before the 60 s interval is out.
    rig.recorder.End();
    EXPECT_TRUE(Eventually([&] { return !rig.recorder.ThreadRunning() && !rig.recorder.Busy(); }, 20s));
    EXPECT_EQ(rig.Day({9, 3, 2024}).records.size(), 1u);
    // End stops the thread as well as recording. The status then shows the same text as after a
    // damaged file.
    EXPECT_EQ(rig.recorder.StatusText(), "Запись базы данных невозможна");
}

TEST(Recorder, AppendsToTodaysFileAfterItsWholeRecords) {
    RecorderRig rig(TestClock(kNoon), [](_tagSTRUCT_DATA&) {});
    // Ten whole records at 08:00:00, then four stray bytes of an unfinished record.
    test::WriteDay(rig.dir / "09032024.db", {9, 3, 2024},
                   std::vector<_tagSTRUCT_DATA>(10, test::Record(8, 0, 0)), "part");
    rig.recorder.Record();  // given before the thread runs: takes effect when it starts
    ASSERT_TRUE(rig.recorder.StartThread());
    // The new record lands at offset 48 + 10 × 233, where the four stray bytes were. Had it
    // followed them, the eleventh record would not read back with hour 12.
    ASSERT_TRUE(Eventually([&] { return rig.Day({9, 3, 2024}).records.size() == 11; }));
    EXPECT_EQ(rig.Day({9, 3, 2024}).records[10].stTime.wHour, 12);
}

TEST(Recorder, DamagedFileOfTodayIsOfferedForDeletion) {
    const struct {
        std::string bytes;
        platform::PromptAnswer answer;
        const char* text;
    } cases[] = {
        {std::string(20, 'x'), platform::PromptAnswer::Yes, "Текущий файл базы данных поврежден. Дальнейшая"},
        {"XX" + std::string(60, '\0'), platform::PromptAnswer::No,
         "Текущий файл базы данных поврежден или имеет устаревшую версию."},
    };
    // 20 bytes is shorter than a header, and the 62-byte file has XX in place of the magic; each
    // gets its own text. The scripted answer decides the file's fate: Yes deletes it and No keeps
    // it. Either way the thread ends and the state is 0.
    for (const auto& c : cases) {
        RecorderRig rig(TestClock(kNoon), [](_tagSTRUCT_DATA&) {});
        const auto file = rig.dir / "09032024.db";
        qav::test::WriteBytes(file, c.bytes);
        rig.prompt.Script({c.answer});
        ASSERT_TRUE(rig.recorder.StartThread());
        rig.recorder.Record();
        // The thread ends on its own after the question.
        ASSERT_TRUE(Eventually([&] { return !rig.recorder.ThreadRunning(); }));
        ASSERT_EQ(rig.prompt.Calls().size(), 1u);
        EXPECT_TRUE(rig.prompt.Calls()[0].text.startsWith(QString::fromUtf8(c.text)));
        EXPECT_EQ(rig.prompt.Calls()[0].caption, "Ошибка");
        EXPECT_EQ(rig.recorder.State(), 0u);
        EXPECT_EQ(rig.recorder.StatusText(), "Запись базы данных невозможна");
        EXPECT_EQ(std::filesystem::exists(file), c.answer == platform::PromptAnswer::No);
    }

    // After the deletion the thread's next start and "Запись" create a fresh file.
    RecorderRig rig(TestClock(kNoon), [](_tagSTRUCT_DATA&) {});
    qav::test::WriteBytes(rig.dir / "09032024.db", "short");
    rig.prompt.Script({platform::PromptAnswer::Yes});
    rig.recorder.StartThread();
    rig.recorder.Record();
    ASSERT_TRUE(Eventually([&] { return !rig.recorder.ThreadRunning(); }));
    // After Yes removed the five-byte file, a second StartThread and Record write a fresh day
    // file.
    ASSERT_TRUE(rig.recorder.StartThread());
    rig.recorder.Record();
    EXPECT_TRUE(Eventually([&] { return rig.Day({9, 3, 2024}).records.size() == 1; }));
}

// Today's name holding another day's file: that file is set aside whole, today's starts afresh, and the
// operator is told once, without a question.
TEST(Recorder, AFileOfTodayWithAnotherDaysHeaderIsSetAsideAndTodayStartsAfresh) {
    RecorderRig rig(TestClock(kNoon), [](_tagSTRUCT_DATA&) {});
    // The file has today's name but a header for 8 March, holding five records.
    test::WriteDay(rig.dir / "09032024.db", {8, 3, 2024},
                   std::vector<_tagSTRUCT_DATA>(5, test::Record(8, 0, 0)));
    rig.recorder.Record();
    ASSERT_TRUE(rig.recorder.StartThread());
    ASSERT_TRUE(Eventually(
        [&] {
            const DbLoad today = rig.Day({9, 3, 2024});
            return today.date == DbDate{9, 3, 2024} && today.records.size() >= 2;
        },
        10s));

    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(rig.dir.Path())) {
        // The set-aside file keeps the day's name followed by .db.damaged- and a suffix, so the
        // listing finds it by that prefix.
        if (entry.path().filename().string().starts_with("09032024.db.damaged-")) {
            aside.push_back(entry.path());
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    // It is moved whole, with its header date and all five records unchanged.
    const DbLoad kept = ReadDbFile(aside[0]);
    EXPECT_EQ(kept.date, (DbDate{8, 3, 2024}));
    EXPECT_EQ(kept.records.size(), 5u);
    const auto notices = rig.view.Notices();
    ASSERT_EQ(notices.size(), 1u);
    // The single notice names the file, the other day's date, and the name the file was moved to.
    EXPECT_EQ(notices[0].text, ForeignDayNotice("09032024.db", {8, 3, 2024},
                                                QString::fromStdString(aside[0].filename().string()))
                                   .text);
    EXPECT_TRUE(notices[0].text.startsWith(
        QStringLiteral("Файл базы данных \"09032024.db\" содержит данные за другой день (08.03.2024).")));
    // The operator is told without a question, and this counts as no write failure.
    EXPECT_TRUE(rig.prompt.Calls().empty());
    EXPECT_FALSE(rig.recorder.WriteFailureReported());
}

// A day file deleted or moved while it is recorded: the next record notices that the name no longer gives
// the open file and starts the day's file again.
TEST(Recorder, ADayFileDeletedOrMovedIsStartedAgain) {
    RecorderRig rig(TestClock(kNoon), [](_tagSTRUCT_DATA&) {});
    const std::filesystem::path file = rig.dir / "09032024.db";
    rig.recorder.Record();
    ASSERT_TRUE(rig.recorder.StartThread());
    std::size_t movedRecords = 0;
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved" : "deleted");
        // Each round waits for a record in the day file and then takes the file away, first by
        // deletion and then by renaming.
        ASSERT_TRUE(Eventually([&] { return rig.Day({9, 3, 2024}).records.size() >= 1; }, 10s));
        if (moved) {
            std::filesystem::rename(file, rig.dir / "moved.db");
            // The moved file's count is taken right after the rename, to show later records go
            // only to the new file.
            movedRecords = ReadDbFile(rig.dir / "moved.db").records.size();
        } else {
            std::filesystem::remove(file);
        }
        // A new day file appears with today's date in its header and at least two records.
        ASSERT_TRUE(Eventually([&] { return rig.Day({9, 3, 2024}).records.size() >= 2; }, 10s));
        EXPECT_EQ(rig.Day({9, 3, 2024}).date, (DbDate{9, 3, 2024}));
    }
    rig.recorder.Stop();
    ASSERT_TRUE(Eventually([&] { return !rig.recorder.Busy(); }));
    EXPECT_EQ(ReadDbFile(rig.dir / "moved.db").records.size(), movedRecords) << "the moved file took no more";
}

TEST(Recorder, MidnightStartsTheNextDaysFile) {
    // Three seconds before the new year, so the day's file changes while the test runs.
    RecorderRig rig(TestClock(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 57))), [](_tagSTRUCT_DATA&) {});
    rig.recorder.Record();
    ASSERT_TRUE(rig.recorder.StartThread());
    // The wait ends once 1 January 2025 has two records, in the file named 01012025.db.
    ASSERT_TRUE(Eventually([&] { return rig.Day({1, 1, 2025}).records.size() >= 2; }, 20s));
    rig.recorder.Stop();

    const DbLoad before = rig.Day({31, 12, 2024});
    const DbLoad after = rig.Day({1, 1, 2025});
    ASSERT_FALSE(before.records.empty());
    EXPECT_EQ(before.records.back().stTime.wHour, 23);
    EXPECT_EQ(after.date, (DbDate{1, 1, 2025}));
    EXPECT_EQ(after.records.front().stTime.wHour, 0);
    // The new day's first record falls within two seconds of midnight.
    EXPECT_LE(SecondsOfDay(after.records.front()), 2);
}

TEST(Recorder, ADayThatCannotBeWrittenIsReportedOnceAndRecordingResumes) {
    RecorderRig rig(TestClock(kNoon), [](_tagSTRUCT_DATA&) {});
    const auto file = rig.dir / "09032024.db";
    // Something that is not a file stands in the day's place: the file cannot be opened.
    std::filesystem::create_directory(file);
    rig.recorder.Record();
    ASSERT_TRUE(rig.recorder.StartThread());
    ASSERT_TRUE(Eventually([&] { return rig.recorder.WriteFailureReported(); }));
    std::this_thread::sleep_for(2500ms);  // more attempts, no more boxes
    ASSERT_EQ(rig.view.Notices().size(), 1u);
    // The notice is the one built for a folder standing in the file's place.
    EXPECT_EQ(rig.view.Notices()[0], WriteFailureBox("09032024.db", WriteObstacle::kFolder));
    EXPECT_TRUE(rig.recorder.ThreadRunning());
    // The recorder stays on and keeps trying, and only the status shows that writing is
    // impossible.
    EXPECT_EQ(rig.recorder.State(), RECORD_ON);
    EXPECT_EQ(rig.recorder.StatusText(), "Запись базы данных невозможна");
    // Stopped and switched on again, the recorder tells of the failure anew.
    rig.recorder.Stop();
    ASSERT_TRUE(Eventually([&] { return !rig.recorder.Busy(); }));
    // Stopping clears the reported flag, so switching on again gives a second notice for the same
    // obstacle.
    EXPECT_FALSE(rig.recorder.WriteFailureReported());
    rig.recorder.Record();
    ASSERT_TRUE(Eventually([&] { return rig.view.Notices().size() == 2; }));

    // With the folder removed, the next attempt creates the file, clears the flag and sets the
    // status back to on.
    std::filesystem::remove(file);
    ASSERT_TRUE(Eventually([&] { return rig.Day({9, 3, 2024}).records.size() >= 1; }));
    EXPECT_TRUE(Eventually([&] { return !rig.recorder.WriteFailureReported(); }));
    EXPECT_EQ(rig.recorder.StatusText(), "Запись базы данных включена");

    // A file-size limit in the middle of the next record stands for a full disk.
    struct sigaction ignore {};
    struct sigaction previous {};
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignored, the
    // write fails with EFBIG instead, an ordinary error for the recorder.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit low = old;
    // The limit leaves room for two more records and 100 bytes of a third, so the third write
    // breaks off partway.
    low.rlim_cur = std::filesystem::file_size(file) + 233 * 2 + 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    // The limit and handler are process-wide, so results are captured here without ASSERT. They
    // are checked only after both are restored, and no failed check can end the test with them
    // still set.
    const bool reported = Eventually([&] { return rig.recorder.WriteFailureReported(); });
    std::this_thread::sleep_for(2500ms);
    const std::size_t calls = rig.view.Notices().size();
    const uintmax_t size = std::filesystem::file_size(file);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_TRUE(reported);
    // The full disk adds exactly one notice to the two before it.
    EXPECT_EQ(calls, 3u);
    // The file holds the 48-byte header and whole 233-byte records only, so the cut record was
    // taken back.
    EXPECT_EQ((size - 48) % 233, 0u) << "no part record is left behind";

    const std::size_t before = rig.Day({9, 3, 2024}).records.size();
    // With the limit lifted, recording goes on without another notice.
    EXPECT_TRUE(Eventually([&] { return rig.Day({9, 3, 2024}).records.size() > before; }));
    EXPECT_EQ(rig.view.Notices().size(), 3u);
    EXPECT_TRUE(rig.prompt.Calls().empty()) << "nothing waits for the operator";
    rig.recorder.Stop();
}

TEST(Recorder, ADayAnotherCopyRecordsIsToldAsSuchAndTakenOnceFree) {
    RecorderRig rig(TestClock(kNoon), [](_tagSTRUCT_DATA&) {});
    const auto file = rig.dir / "09032024.db";
    // Another copy of the program, started with -copy on the same program root, records the day.
    const int other = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    // An exclusive non-blocking flock on this descriptor stands for the other copy's hold on the
    // file.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    // The header makes the file a valid day, so the lock is the only obstacle.
    ASSERT_EQ(WriteDbHeader(other, {9, 3, 2024}), kHeaderSize);
    rig.recorder.Record();
    ASSERT_TRUE(rig.recorder.StartThread());
    ASSERT_TRUE(Eventually([&] { return rig.recorder.WriteFailureReported(); }));
    ASSERT_EQ(rig.view.Notices().size(), 1u);
    // The notice gives the other copy as the reason and says recording will resume by itself.
    EXPECT_EQ(
        rig.view.Notices()[0].text,
        "Невозможно записать файл базы данных \"09032024.db\" (его записывает другая копия программы).\r\n"
        "Запись возобновится сама, когда запись в файл станет возможной.");
    ::close(other);
    // Closing the descriptor dropped the lock, so a later attempt writes.
    EXPECT_TRUE(Eventually([&] { return rig.Day({9, 3, 2024}).records.size() >= 1; }));
    rig.recorder.Stop();
}

}  // namespace
}  // namespace qav::database
