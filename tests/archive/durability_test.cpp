// The appender keeps events through a killed process, a damaged file and a full disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>

#include "event_archive.h"
#include "event_store.h"
#include "eventually.h"
#include "temp_dir.h"

namespace qav::archive {
namespace {

using test::TempDir;

// reg carries n, so the order read back from the archive can be compared with the order of
// appending.
EventRecord Numbered(int n) {
    EventRecord event = SettingsEvent(QStringLiteral("событие %1").arg(n));
    event.reg = n;
    return event;
}

// The numbers of the archive's events in time order; fails the test when the file cannot be read.
std::vector<int> Numbers(const std::filesystem::path& file) {
    // Opening with false does not create the file, so a missing archive fails the check instead of
    // giving an empty list.
    EventStore store;
    EXPECT_EQ(store.Open(file, false), StoreStatus::Ok) << store.LastError().toStdString();
    std::vector<EventRecord> events;
    EXPECT_EQ(store.Query({}, events), StoreStatus::Ok);
    std::vector<int> numbers;
    for (const EventRecord& e : events) {
        // An event without reg becomes -1, which no Sequence holds, so the comparison then fails.
        numbers.push_back(e.reg.value_or(-1));
    }
    return numbers;
}

// Example: Sequence(3) is {0, 1, 2}, the numbers of an archive with no hole and no duplicate.
std::vector<int> Sequence(int count) {
    std::vector<int> numbers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        numbers[static_cast<std::size_t>(i)] = i;
    }
    return numbers;
}

// Notices of one archive, as the operator would see them.
struct Notices {
    std::mutex mutex;
    std::vector<QString> texts;
    // The sink keeps a pointer to this Notices, so each test declares it before the archive that
    // calls it. The mutex guards texts against calls coming from another thread.
    std::function<void(const QString&)> Sink() {
        return [this](const QString& text) {
            const std::lock_guard lock(mutex);
            texts.push_back(text);
        };
    }
    std::vector<QString> Taken() {
        const std::lock_guard lock(mutex);
        return texts;
    }
};

// The child appends without end and is stopped only by SIGKILL. Five reports guarantee that at
// least 500 events were flushed before the kill lands in the middle of a burst.
TEST(ArchiveDurability, AProcessKilledInABurstLeavesAReadableArchiveWithoutHoles) {
    TempDir dir;
    const std::filesystem::path file = ArchivePath(dir.Path());
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        EventArchive archive(file);
        for (int n = 0;; ++n) {
            archive.Append(Numbered(n));
            // Every 100 events the child tells how many are surely written.
            if (n % 100 == 99 && archive.Flush(std::chrono::seconds(10))) {
                const int written = n + 1;
                if (write(pipeFds[1], &written, sizeof written) != sizeof written) {
                    // _exit leaves the forked copy without running the exit handlers of the test
                    // process it was copied from.
                    _exit(1);
                }
            }
        }
    }
    close(pipeFds[1]);
    int written = 0;
    for (int reports = 0; reports < 5; ++reports) {
        // Each read blocks until the next report arrives; written keeps the last count. If the
        // child dies early, read returns 0 and the assertion fails.
        ASSERT_EQ(read(pipeFds[0], &written, sizeof written), static_cast<ssize_t>(sizeof written));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    // Confirms that the child was ended by the signal and did not exit on its own.
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::vector<int> numbers = Numbers(file);
    // More than written is allowed, because events appended after the last reported flush may also
    // have reached the file. They must still continue the sequence with no gap.
    ASSERT_GE(static_cast<int>(numbers.size()), written);
    EXPECT_EQ(numbers, Sequence(static_cast<int>(numbers.size())));
}

TEST(ArchiveDurability, ADamagedFileIsSetAsideANewOneStartedAndTheOperatorToldOnce) {
    TempDir dir;
    const std::filesystem::path file = ArchivePath(dir.Path());
    const std::string garbage(8192, '\x5a');
    test::WriteBytes(file, garbage);
    Notices notices;
    {
        // The archive is closed at the end of this scope, before the file is read back.
        EventArchive archive({file, EventSource::Panel, 1000, std::chrono::milliseconds(50), notices.Sink()});
        for (int n = 0; n < 3; ++n) {
            archive.Append(Numbered(n));
            ASSERT_TRUE(archive.Flush(std::chrono::seconds(10)));
        }
    }
    EXPECT_EQ(Numbers(file), Sequence(3));
    const std::vector<QString> told = notices.Taken();
    // Exactly one notice arrives, although three events were appended and flushed.
    ASSERT_EQ(told.size(), 1u);
    std::filesystem::path aside;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        // The set-aside copy is found by its name prefix, and the bytes it holds must be the
        // original garbage, unchanged.
        if (entry.path().filename().string().starts_with("qav_events.db.damaged-")) {
            aside = entry.path();
        }
    }
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(test::FileBytes(aside), garbage);
    EXPECT_TRUE(told[0].contains(QString::fromStdString(aside.string()))) << told[0].toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Архив событий"))) << told[0].toStdString();
}

// A small file system of its own, so that the disk can be filled without filling the machine's.
class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& at) : at_(at) {
        std::filesystem::create_directories(at_);
        // Mounting needs root. The result is kept so that the destructor unmounts only what was
        // mounted. MNT_DETACH lets the unmount go through even while files on it are still open.
        mounted_ = mount("qav-test", at_.c_str(), "tmpfs", 0, "size=512k") == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            umount2(at_.c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return mounted_; }
    // Fills the disk with a file of its own; removing it gives the room back.
    std::filesystem::path Fill() const {
        const std::filesystem::path filler = at_ / "filler";
        std::FILE* out = std::fopen(filler.c_str(), "wb");
        const std::string block(4096, 'f');
        // Each block is flushed, so a full disk shows as a failure at that block instead of in a
        // later buffer flush. Writing stops at the first short write or failed flush.
        while (out && std::fwrite(block.data(), 1, block.size(), out) == block.size() &&
               std::fflush(out) == 0) {
        }
        if (out) {
            std::fclose(out);
        }
        return filler;
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

TEST(ArchiveDurability, OnAFullDiskEventsWaitInMemoryAndAreWrittenWhenThereIsRoomAgain) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    TempDir dir;
    const SmallDisk disk(dir / "disk");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "this machine does not let a tmpfs be mounted";
    }
    const std::filesystem::path file = ArchivePath(dir / "disk");
    Notices notices;
    EventArchive archive({file, EventSource::Panel, 1000, std::chrono::milliseconds(50), notices.Sink()});
    archive.Append(Numbered(0));
    // The first event is flushed before the disk fills, so the archive file already exists there.
    ASSERT_TRUE(archive.Flush(std::chrono::seconds(10)));

    const std::filesystem::path filler = disk.Fill();
    // Events big enough that the log needs new pages.
    for (int n = 1; n <= 300; ++n) {
        EventRecord event = Numbered(n);
        event.text += QString(200, QLatin1Char('x'));
        archive.Append(event);
    }
    // While the disk is full, the flush times out and the events stay in memory.
    EXPECT_FALSE(archive.Flush(std::chrono::milliseconds(500)));
    EXPECT_GT(archive.Waiting(), 0u);
    std::filesystem::remove(filler);
    // Once the filler is removed, the archive writes the waiting events on its own retries: event
    // 0 plus events 1 to 300 make Sequence(301).
    ASSERT_TRUE(archive.Flush(std::chrono::seconds(10)));
    EXPECT_EQ(archive.Waiting(), 0u);
    EXPECT_EQ(Numbers(file), Sequence(301));
    const std::vector<QString> told = notices.Taken();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Нет места на диске для архива событий")))
        << told[0].toStdString();
}

// A folder standing at the archive path means the file can never be created, so every appended
// event has to wait in memory.
TEST(ArchiveDurability, BeyondTheMemoryLimitEventsAreDroppedAndThatIsToldOnce) {
    TempDir dir;
    // A folder where the file cannot be created keeps every event waiting.
    std::filesystem::create_directories(dir / "archive.db");
    Notices notices;
    EventArchive archive(
        {dir / "archive.db", EventSource::Panel, 10, std::chrono::milliseconds(20), notices.Sink()});
    for (int n = 0; n < 15; ++n) {
        archive.Append(Numbered(n));
    }
    EXPECT_EQ(archive.Waiting(), 10u);
    // With a limit of 10 and 15 appended, 10 events wait and 5 are dropped.
    EXPECT_EQ(archive.Dropped(), 5u);
    // Two notices in all. The pause that follows shows that the ongoing retries add no further
    // notice.
    ASSERT_TRUE(test::Eventually([&] { return notices.Taken().size() == 2; }, std::chrono::seconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // retries go on, quietly
    EXPECT_EQ(notices.Taken().size(), 2u);
}

}  // namespace
}  // namespace qav::archive
