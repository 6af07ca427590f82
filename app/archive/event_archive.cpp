#include "event_archive.h"

#include <pwd.h>
#include <unistd.h>

#include <QSysInfo>
#include <ctime>
#include "set_aside.h"

namespace qav::archive {

namespace fs = std::filesystem;

namespace {

// Events of one transaction at most: a long backlog is written in steps that keep each commit short.
constexpr std::size_t kMaxBatch = 2000;
using Clock = std::chrono::steady_clock;
// The shortest time between two commits. A commit syncs the disk; one for every event of a burst of 1,000 a
// second would keep a fifth of a core busy in the kernel. A power cut during a burst thus loses at most the
// events of the last window; an event that comes alone is committed at once.
constexpr std::chrono::milliseconds kGroupWindow{25};

QString Shown(const fs::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

fs::path ArchivePath(const fs::path& programRoot) {
    return programRoot / kArchiveFileName;
}

QString CurrentUser() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        return QString::fromLocal8Bit(found->pw_name);
    }
    return qEnvironmentVariable("USER", QString::number(getuid()));
}

QString CurrentHost() {
    return QSysInfo::machineHostName();
}

std::optional<fs::path> SetDamagedArchiveAside(const fs::path& file) {
    const std::optional<fs::path> aside = platform::MoveAside(file, std::chrono::system_clock::now());
    if (!aside) {
        return std::nullopt;
    }
    std::error_code error;
    // The log belongs to the damaged file: beside its new name, SQLite would still find it.
    fs::rename(fs::path(file.string() + "-wal"), fs::path(aside->string() + "-wal"), error);
    fs::remove(fs::path(file.string() + "-shm"), error);
    return aside;
}

EventArchive::EventArchive(Options options)
    : options_(std::move(options)), user_(CurrentUser()), host_(CurrentHost()) {
    writer_ = std::thread([this] { Run(); });
}

EventArchive::~EventArchive() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void EventArchive::Stamp(EventRecord& event) const {
    if (event.user.isEmpty()) {
        event.user = user_;
    }
    if (event.host.isEmpty()) {
        event.host = host_;
    }
    event.source = options_.source;
    if (!event.time.isValid()) {
        event.time = LocalNow();
    }
}

void EventArchive::Append(EventRecord event) {
    std::vector<EventRecord> group;
    group.push_back(std::move(event));
    Append(std::move(group));
}

void EventArchive::Append(std::vector<EventRecord> group) {
    if (group.empty()) {
        return;
    }
    for (EventRecord& event : group) {
        Stamp(event);
    }
    {
        const std::lock_guard lock(listenerMutex_);
        if (listener_) {
            for (const EventRecord& event : group) {
                listener_(event);
            }
        }
    }
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        if (waiting_ + group.size() > options_.memoryLimit) {
            dropped_ += group.size();
        } else {
            waiting_ += group.size();
            ++queuedGroups_;
            queue_.push_back(std::move(group));
        }
        wake = idle_;
    }
    // A writer that is busy or gathering a burst takes the event on its own: waking it would cost the
    // caller a system call for nothing.
    if (wake) {
        wake_.notify_one();
    }
}

void EventArchive::SetListener(Listener listener) {
    const std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
}

bool EventArchive::Flush(std::chrono::milliseconds within) {
    std::unique_lock lock(mutex_);
    const uint64_t target = queuedGroups_;
    return written_.wait_for(lock, within, [&] { return writtenGroups_ >= target; });
}

std::size_t EventArchive::Waiting() const {
    const std::lock_guard lock(mutex_);
    return waiting_;
}

std::size_t EventArchive::Dropped() const {
    const std::lock_guard lock(mutex_);
    return dropped_;
}

void EventArchive::Notice(Trouble trouble, const QString& text) {
    bool& told = told_[static_cast<int>(trouble)];
    if (!told && options_.notice) {
        options_.notice(text);
    }
    told = true;
}

void EventArchive::Rearm(Trouble trouble) {
    told_[static_cast<int>(trouble)] = false;
}

StoreStatus EventArchive::EnsureOpen() {
    if (store_.IsOpen()) {
        return StoreStatus::Ok;
    }
    const StoreStatus status = store_.Open(options_.file, true);
    return status == StoreStatus::Damaged ? ReplaceDamaged() : status;
}

StoreStatus EventArchive::ReplaceDamaged() {
    store_.Close();
    const std::optional<fs::path> aside = SetDamagedArchiveAside(options_.file);
    Notice(Trouble::Damaged,
           aside ? QStringLiteral("Архив событий %1 повреждён. Он сохранён как %2, начат новый архив.")
                       .arg(Shown(options_.file), Shown(*aside))
                 : QStringLiteral("Архив событий %1 повреждён и не может быть перемещён: события не "
                                  "записываются, пока файл не будет удалён или перемещён.")
                       .arg(Shown(options_.file)));
    return aside ? store_.Open(options_.file, true) : StoreStatus::Failed;
}

StoreStatus EventArchive::WriteFront(const std::vector<EventRecord>& batch) {
    StoreStatus status = EnsureOpen();
    if (status == StoreStatus::Ok) {
        status = store_.Insert(batch);
    }
    if (status == StoreStatus::Damaged) {
        // Found damaged while in use (a page that the opening did not touch).
        status = ReplaceDamaged();
        if (status == StoreStatus::Ok) {
            status = store_.Insert(batch);
        }
    }
    return status;
}

void EventArchive::Run() {
    std::unique_lock lock(mutex_);
    bool retryLater = false;
    Clock::time_point lastCommit;
    for (;;) {
        if (retryLater) {
            wake_.wait_for(lock, options_.retryInterval, [&] { return stop_; });
        } else {
            idle_ = true;
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            idle_ = false;
        }
        if (queue_.empty()) {
            if (stop_) {
                break;
            }
            retryLater = false;
            continue;
        }
        // An event after a quiet spell is committed at once; during a burst the commits (each a sync of the
        // disk) come at most once a group window, with everything that arrived meanwhile.
        const auto groupDue = lastCommit + kGroupWindow;
        if (!retryLater && Clock::now() < groupDue) {
            wake_.wait_until(lock, groupDue, [&] { return stop_; });
        }
        std::vector<EventRecord> batch;
        std::size_t groups = 0;
        while (groups < queue_.size() &&
               (batch.empty() || batch.size() + queue_[groups].size() <= kMaxBatch)) {
            batch.insert(batch.end(), queue_[groups].begin(), queue_[groups].end());
            ++groups;
        }
        const std::size_t dropped = dropped_;
        lock.unlock();

        if (dropped > 0) {
            Notice(Trouble::Overflow,
                   QStringLiteral("Архив событий: слишком много событий ожидают записи, новые события "
                                  "не сохраняются."));
        }
        const StoreStatus status = WriteFront(batch);
        if (status == StoreStatus::Full) {
            Notice(Trouble::Full, QStringLiteral("Нет места на диске для архива событий %1. События хранятся "
                                                 "в памяти и будут записаны, когда место появится.")
                                      .arg(Shown(options_.file)));
        } else if (status != StoreStatus::Ok && status != StoreStatus::Busy) {
            Notice(Trouble::Failed,
                   QStringLiteral("Архив событий %1 недоступен для записи (%2). События хранятся "
                                  "в памяти и будут записаны, когда запись станет возможной.")
                       .arg(Shown(options_.file), store_.LastError()));
        } else if (status == StoreStatus::Ok) {
            Rearm(Trouble::Full);
            Rearm(Trouble::Failed);
        }

        lock.lock();
        lastCommit = Clock::now();
        retryLater = status != StoreStatus::Ok;
        if (!retryLater) {
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(groups));
            waiting_ -= batch.size();
            writtenGroups_ += groups;
            written_.notify_all();
        } else if (stop_) {
            break;
        }
    }
}

}  // namespace qav::archive
