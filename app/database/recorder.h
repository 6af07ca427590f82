// The recorder: a worker thread that appends a snapshot of the relay to the day's file every recording
// interval while recording is on. The user-interface thread switches it with Record, Pause and Stop, and ends
// it with End when the main window closes; neither side ever waits on a lock of the other.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "alarm_marks.h"
#include "connection_state.h"
#include "db_format.h"
#include "measure_array.h"
#include "prompt.h"

namespace qav::database {

// The local date and time as the recorder reads it from its clock.
struct LocalMoment {
    DbDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The recorder's calls into the windows, made from its own thread: implementations post to the
// user-interface thread.
class RecorderView {
public:
    virtual ~RecorderView() = default;
    // The state changed by itself (automatic start, an ending): the dialog's three buttons follow it.
    virtual void UpdateRecordButtons() = 0;
    // Recording started: refresh the list of days once the new file has appeared (5 s later).
    virtual void ArmListRefresh() = 0;
    // Shows a box with only "ОК" and returns at once: the recorder goes on while the box is open.
    virtual void ShowNotice(const platform::PromptRequest& box) = 0;
};

struct RecorderDeps {
    std::filesystem::path folder;  // the database folder; the recorder never creates it
    std::function<LocalMoment()> clock;
    std::function<int()> intervalSeconds;  // read afresh on every step of the wait, kept to 1..86400
    std::function<bool()> autoRecord;
    // Fills the link state, the shown alarm flags and the values of a record; the time is the recorder's.
    std::function<void(_tagSTRUCT_DATA&)> snapshot;
    platform::Prompt& prompt;  // the questions the recorder waits for
    RecorderView& view;
};

enum : uint32_t { RECORD_ON = 0x1, RECORD_PAUSE = 0x2, RECORD_EXIT = 0x4 };

// Which of "Запись", "Пауза", "Стоп" are enabled.
struct RecordButtons {
    bool record;
    bool pause;
    bool stop;

    bool operator==(const RecordButtons&) const = default;
};

// What keeps the recorder from writing the day's file.
enum class WriteObstacle {
    kFolder,     // the folder or the disk: no access, no space, something else in the file's place
    kOtherCopy,  // another copy of the program (started with -copy on the same program root) records it
};

class Recorder {
public:
    explicit Recorder(RecorderDeps deps);
    // End(), then joins the thread.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts the thread unless it runs; true when it runs afterwards. The state is not reset, so a "Запись"
    // given while no thread ran takes effect at once.
    bool StartThread();
    bool ThreadRunning() const { return running_.load(); }
    uint32_t State() const { return state_.load(); }
    // True while the recorder is in recording mode and its file may be open.
    bool Busy() const { return busy_.load(); }

    // "Запись": resumes a pause, otherwise switches recording on; true when the list of days should be
    // refreshed once the new file is there.
    bool Record();
    // "Пауза": pauses or resumes.
    void Pause();
    // "Стоп": recording off. The caller waits until Busy() is false before it lists the days again.
    void Stop();
    // The main window closes: the recorder ends without writing another record. The caller waits until
    // neither ThreadRunning() nor Busy() holds.
    void End();

    RecordButtons Buttons() const;
    // The tray's tip for the recorder.
    QString StatusText() const;

    // The name of the day file the recorder has open, empty when none. It cannot be deleted meanwhile: the
    // records still to come would go to a file no longer in the folder.
    QString OpenFileName() const;

    // Recording is on but the day's file cannot be written: reported once, and held until a record is
    // written again or recording stops. Nothing is recorded meanwhile, which the tray shows.
    bool WriteFailureReported() const { return failureReported_.load(); }

private:
    void Run();
    void Loop();
    // Opens or creates today's file; false when the thread has to end.
    bool OpenToday();
    void CloseFile();
    // Today's file carries another day's header: kept aside under a new name and told once.
    void SetAsideForeignDay(const std::filesystem::path& path, const DbDate& headerDate);
    // Whether the open file is still the one the day's name gives.
    bool StillNamed() const;
    void WriteRecord(const LocalMoment& now);
    void ReportWriteFailure(WriteObstacle obstacle);
    void WaitInterval();

    RecorderDeps deps_;
    std::atomic<uint32_t> state_{0};
    std::atomic<bool> busy_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> failureReported_{false};
    std::thread thread_;
    mutable std::mutex openNameMutex_;
    QString openName_;
    // Recorder thread only.
    int fd_ = -1;
    std::filesystem::path openPath_;
    DbDate fileDate_;
};

// The texts and boxes of the recorder, for the windows and tests.
platform::PromptRequest DamagedTodayQuestion(DbVerdict verdict);
platform::PromptRequest WriteFailureBox(const QString& fileName, WriteObstacle obstacle);
platform::PromptRequest ThreadRetryQuestion();
// Today's file held another day: where it went, and that recording goes on in a new file.
platform::PromptRequest ForeignDayNotice(const QString& fileName, const DbDate& headerDate,
                                         const QString& asideName);

// Moves a day file aside as "NAME.damaged-YYYYMMDD-HHMMSS" (with "-2"... when that exists), never replacing
// anything; the new name, or nothing when it could not be moved.
std::optional<std::filesystem::path> KeepDamagedDay(const std::filesystem::path& file);

// The live state as a record: the link state, the alarms the main panel lists, and the measurement array
// copied under its lock. The link counts as up only while connected and not declared lost: a lost link's
// values are cleared, and recorded as measured they would read as true zeros.
std::function<void(_tagSTRUCT_DATA&)> MonitorSnapshot(const monitor::MeasureArray& measures,
                                                      const monitor::AlarmMarks& marks,
                                                      const monitor::ConnectionState& connection);

// The local clock of the machine.
LocalMoment SystemClock();

}  // namespace qav::database
