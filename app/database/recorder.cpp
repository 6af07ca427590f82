/*
 * Runs the recording thread and builds its message boxes. StartThread launches Run, which drives
 * Loop until the exit bit is set or an open ends it, then closes the file and clears state, busy
 * and running. The user-interface thread only changes bits of state_ with atomic operations. Loop
 * reads them every millisecond and WaitInterval every 100 ms, so a change is seen without a lock.
 * On each pass Loop opens today's file when none is open, closes it at a date change or when its
 * name no longer leads to it, and otherwise appends one snapshot and waits an interval.
 */
#include "recorder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "db_file.h"
#include "set_aside.h"

namespace qav::database {

namespace {

using namespace std::chrono_literals;

constexpr int kMaxIntervalSeconds = 86400;

const QString kCaption = QStringLiteral("Ошибка");

}  // namespace

// DB_TOO_SHORT gets the short wording; every other verdict also mentions an outdated version.
platform::PromptRequest DamagedTodayQuestion(DbVerdict verdict) {
    const QString what = verdict == DB_TOO_SHORT ? QStringLiteral("поврежден")
                                                 : QStringLiteral("поврежден или имеет устаревшую версию");
    return {QStringLiteral("Текущий файл базы данных ") + what +
                QStringLiteral(". Дальнейшая работа с данным файлом невозможна.\r\nУдалить файл?"),
            kCaption,
            platform::PromptIcon::Error,
            platform::PromptButtons::YesNo,
            0,
            true};
}

platform::PromptRequest WriteFailureBox(const QString& fileName, WriteObstacle obstacle) {
    const QString why = obstacle == WriteObstacle::kOtherCopy
                            ? QStringLiteral(" (его записывает другая копия программы)")
                            : QStringLiteral(" (нет места на диске или нет доступа к папке qav_db)");
    return {QStringLiteral("Невозможно записать файл базы данных \"") + fileName + QLatin1Char('"') + why +
                QStringLiteral(".\r\nЗапись возобновится сама, когда запись в файл станет возможной."),
            kCaption,
            platform::PromptIcon::Error,
            platform::PromptButtons::Ok,
            0,
            true};
}

platform::PromptRequest ForeignDayNotice(const QString& fileName, const DbDate& headerDate,
                                         const QString& asideName) {
    return {QStringLiteral("Файл базы данных \"%1\" содержит данные за другой день (%2). Он сохранен как "
                           "\"%3\", запись продолжается в новый файл \"%1\".")
                .arg(fileName,
                     QString::asprintf("%.2d.%.2d.%.4d", headerDate.day, headerDate.month, headerDate.year),
                     asideName),
            kCaption,
            platform::PromptIcon::Warning,
            platform::PromptButtons::Ok,
            0,
            true};
}

std::optional<std::filesystem::path> KeepDamagedDay(const std::filesystem::path& file) {
    return platform::MoveAside(file, std::chrono::system_clock::now());
}

platform::PromptRequest ThreadRetryQuestion() {
    return {QStringLiteral("Невозможно создать поток базы данных. Повторить?"),
            kCaption,
            platform::PromptIcon::Error,
            platform::PromptButtons::YesNo,
            0,
            true};
}

// Date and time come from one currentDateTime call, so they cannot fall on different sides of
// midnight.
LocalMoment SystemClock() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return {{d.day(), d.month(), d.year()}, t.hour(), t.minute(), t.second()};
}

Recorder::Recorder(RecorderDeps deps) : deps_(std::move(deps)) {}

Recorder::~Recorder() {
    End();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool Recorder::StartThread() {
    if (running_.load()) {
        return true;
    }
    // A thread that left Run on its own is still joinable, and assigning a new thread to a
    // joinable std::thread terminates the program.
    if (thread_.joinable()) {
        thread_.join();  // an earlier thread that has ended
    }
    try {
        // running_ is set before the thread exists, so Run's own final store of false cannot be
        // followed by this one; a failed start resets it.
        running_.store(true);
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        running_.store(false);
    }
    return running_.load();
}

bool Recorder::Record() {
    // While paused, Record only clears the pause bit and asks for no list refresh; otherwise it
    // sets RECORD_ON and asks for one.
    if ((state_.load() & RECORD_PAUSE) != 0) {
        state_.fetch_and(~uint32_t{RECORD_PAUSE});
        return false;
    }
    state_.fetch_or(RECORD_ON);
    return true;
}

void Recorder::Pause() {
    // XOR lets the same button pause and resume.
    state_.fetch_xor(RECORD_PAUSE);
}

void Recorder::Stop() {
    state_.fetch_and(~uint32_t{RECORD_ON | RECORD_PAUSE});
}

void Recorder::End() {
    // The store replaces every bit, so ON and PAUSE drop as EXIT is set; the pause wait in Loop
    // and WaitInterval both return on it.
    state_.store(RECORD_EXIT);
}

RecordButtons Recorder::Buttons() const {
    const uint32_t s = state_.load();
    // Off enables only Запись; a pause enables Запись and Пауза; recording enables Пауза and Стоп.
    if ((s & RECORD_ON) == 0) {
        return {true, false, false};
    }
    if ((s & RECORD_PAUSE) != 0) {
        return {true, true, false};
    }
    return {false, true, true};
}

QString Recorder::StatusText() const {
    const uint32_t s = state_.load();
    // The failure wording shows only while recording is on and not paused; a pause shows the
    // paused text even after a failure.
    if (!running_.load() || ((s & (RECORD_ON | RECORD_PAUSE)) == RECORD_ON && failureReported_.load())) {
        return QStringLiteral("Запись базы данных невозможна");
    }
    if ((s & RECORD_PAUSE) != 0) {
        return QStringLiteral("Запись базы данных приостановлена");
    }
    if ((s & RECORD_ON) != 0) {
        return QStringLiteral("Запись базы данных включена");
    }
    return QStringLiteral("Запись базы данных отключена");
}

void Recorder::Run() {
    Loop();
    CloseFile();
    // state_ is cleared only after the file is closed; busy_ and running_ drop last, as callers of
    // Stop and End wait on them.
    state_.store(0);
    busy_.store(false);
    running_.store(false);
    deps_.view.UpdateRecordButtons();
}

void Recorder::Loop() {
    // An automatic start changes the state without a button press, so the view is told here.
    if (deps_.autoRecord()) {
        state_.store(RECORD_ON);
        deps_.view.UpdateRecordButtons();
        deps_.view.ArmListRefresh();
    }
    for (;;) {
        if ((state_.load() & RECORD_EXIT) != 0) {
            return;
        }
        if ((state_.load() & RECORD_ON) != 0) {
            busy_.store(true);
            // With no file open each pass tries to open today's; a false return ends the thread,
            // which happens only after a damaged file was met.
            if (fd_ < 0) {
                if (!OpenToday()) {
                    return;
                }
            } else {
                const LocalMoment now = deps_.clock();
                // A new date or a file renamed or deleted closes it here; the next pass opens the
                // file under today's name.
                if (now.date != fileDate_ || !StillNamed()) {
                    CloseFile();  // the next pass opens the day's file
                } else {
                    WriteRecord(now);
                    WaitInterval();
                }
            }
        }
        // Also reached after a Stop or End during the wait: the file closes and busy_ drops, which
        // Stop's caller waits for.
        if ((state_.load() & RECORD_ON) == 0) {
            CloseFile();
            failureReported_.store(false);  // a failure after the next "Запись" is news again
            busy_.store(false);
        }
        // Sleeps at least 1 ms so an idle loop does not spin; while paused it stays here with the
        // file open until resume or exit.
        do {
            std::this_thread::sleep_for(1ms);
        } while ((state_.load() & RECORD_PAUSE) != 0 && (state_.load() & RECORD_EXIT) == 0);
    }
}

bool Recorder::OpenToday() {
    const DbDate today = deps_.clock().date;
    const std::filesystem::path path = deps_.folder / DbFileName(today).toStdString();
    // Taken before open, since O_CREAT makes the file exist afterwards; it decides between
    // checking an old header and writing a new one. O_NOFOLLOW refuses a symbolic link in the
    // file's place.
    const bool existed = std::filesystem::exists(path);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        // A folder that cannot take the file now (read-only, full, missing) may do so later.
        ReportWriteFailure(WriteObstacle::kFolder);
        // Returning true keeps the thread alive; fd_ stays -1, so the next pass tries again.
        WaitInterval();
        return true;
    }
    // Others may read the file while it is recorded; a second recorder (another copy) may not write it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        ReportWriteFailure(WriteObstacle::kOtherCopy);
        WaitInterval();
        return true;
    }
    if (existed) {
        const DbFile check(path);
        const DbVerdict verdict = check.IsOpen() ? CheckDbHeader(check) : DB_TOO_SHORT;
        if (verdict != DB_VALID) {
            ::close(fd);
            // Recording is switched off before the question waits for an answer.
            state_.store(0);
            if (deps_.prompt.Ask(DamagedTodayQuestion(verdict)) == platform::PromptAnswer::Yes) {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
            }
            return false;
        }
        DbHeaderBytes header{};
        check.ReadAt(0, header);
        if (HeaderDate(header) != today) {
            // Records of today never go under another day's header; the file is kept for whoever made it.
            ::close(fd);
            SetAsideForeignDay(path, HeaderDate(header));
            return true;  // the next pass starts today's file afresh
        }
        fileDate_ = today;
    } else {
        // A new file gets its header first; a short write removes the partial file so the next
        // pass does not meet a damaged header.
        if (WriteDbHeader(fd, today) != kHeaderSize) {
            ::close(fd);
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            ReportWriteFailure(WriteObstacle::kFolder);
            WaitInterval();
            return true;
        }
        fileDate_ = today;
    }
    fd_ = fd;
    openPath_ = path;
    // Only openName_ is read from other threads, so only it takes the mutex; fd_ and openPath_
    // belong to this thread.
    const std::lock_guard lock(openNameMutex_);
    openName_ = DbFileName(today);
    return true;
}

void Recorder::SetAsideForeignDay(const std::filesystem::path& path, const DbDate& headerDate) {
    const std::optional<std::filesystem::path> aside = KeepDamagedDay(path);
    // When the move fails no file is open, and the next pass finds the same file again; the
    // failure is reported once.
    if (!aside) {
        ReportWriteFailure(WriteObstacle::kFolder);
        WaitInterval();
        return;
    }
    deps_.view.ShowNotice(ForeignDayNotice(QString::fromStdString(path.filename().string()), headerDate,
                                           QString::fromStdString(aside->filename().string())));
}

bool Recorder::StillNamed() const {
    // A file deleted or moved by hand would take the records until midnight where nobody looks for them.
    struct stat open {};
    struct stat named {};
    // Device and inode of the open descriptor are compared with what the path names now; lstat
    // makes a link put in its place differ. A failing stat counts as no longer named.
    return ::fstat(fd_, &open) == 0 && ::lstat(openPath_.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void Recorder::CloseFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        openPath_.clear();
        const std::lock_guard lock(openNameMutex_);
        openName_.clear();
    }
}

QString Recorder::OpenFileName() const {
    const std::lock_guard lock(openNameMutex_);
    return openName_;
}

void Recorder::WriteRecord(const LocalMoment& now) {
    _tagSTRUCT_DATA record;
    deps_.snapshot(record);
    // The time is zeroed before hour, minute and second are set, so any other time fields the
    // snapshot filled read zero.
    record.stTime = {};
    record.stTime.wHour = static_cast<uint16_t>(now.hour);
    record.stTime.wMinute = static_cast<uint16_t>(now.minute);
    record.stTime.wSecond = static_cast<uint16_t>(now.second);
    // A successful append clears the flag, so the next failure is reported again.
    if (AppendDbRecord(fd_, record)) {
        failureReported_.store(false);
        return;
    }
    ReportWriteFailure(WriteObstacle::kFolder);
}

void Recorder::ReportWriteFailure(WriteObstacle obstacle) {
    // exchange reports once per run of failures, even when several paths fail before a record is
    // written.
    if (failureReported_.exchange(true)) {
        return;
    }
    // Not asked: the operator may be away for hours, and meanwhile the recorder keeps trying.
    deps_.view.ShowNotice(WriteFailureBox(DbFileName(deps_.clock().date), obstacle));
}

void Recorder::WaitInterval() {
    // The interval is read on every step, so a change by the operator takes effect during a long wait.
    for (int step = 0; step < std::clamp(deps_.intervalSeconds(), 1, kMaxIntervalSeconds) * 10; ++step) {
        if ((state_.load() & RECORD_ON) == 0) {
            return;
        }
        std::this_thread::sleep_for(100ms);
    }
}

std::function<void(_tagSTRUCT_DATA&)> MonitorSnapshot(const monitor::MeasureArray& measures,
                                                      const monitor::AlarmMarks& marks,
                                                      const monitor::ConnectionState& connection) {
    // Captures by reference: the three objects must outlive the returned function and every call
    // of it.
    return [&measures, &marks, &connection](_tagSTRUCT_DATA& record) {
        if (connection.connected.load() && !connection.link.firstPassDone.load()) {
            // Connected, but not every block read yet: nothing of this relay is known, so nothing is recorded
            // as measured, as while no relay is connected.
            record.nLink = 0;
            std::fill(std::begin(record.bAlarm), std::end(record.bAlarm), 0);
            std::fill(std::begin(record.nValue), std::end(record.nValue), 0);
            return;
        }
        record.nLink = connection.connected.load() && !connection.lost.load() ? 1 : 0;
        const monitor::AlarmSet shown = marks.Marks();
        for (int n = 0; n < kAlarmFlags; ++n) {
            record.bAlarm[n] = shown.test(static_cast<std::size_t>(n)) ? 1 : 0;
        }
        measures.CopyMeasures(record.nValue, sizeof record.nValue);
    };
}

}  // namespace qav::database
