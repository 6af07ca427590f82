// The archive as watch follows it, on a real SQLite file written by the archive's own writer: an archive
// that appears after the start, one set aside and started anew, a long burst spread over passes, a file
// another program holds locked.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

#include "archive_follower.h"
#include "event_archive.h"
#include "temp_dir.h"

namespace qav::feed {
namespace {

using namespace std::chrono_literals;

// The link every event here carries, and the link the follower is built for.
const QString kLink = QStringLiteral("127.0.0.1:5020");

struct Published {
    int address;
    QJsonObject event;
};

class ArchiveFollowerTest : public ::testing::Test {
protected:
    std::filesystem::path File() const { return dir / "qav_events.db"; }
    // Follows the fixture's file for this link and addresses 1 and 2. Each published JSON is
    // parsed back into an object and kept with its address.
    ArchiveFollower Follower() {
        return ArchiveFollower(File(), kLink, {1, 2}, [this](int address, const QByteArray& json) {
            published.push_back({address, QJsonDocument::fromJson(json).object()});
        });
    }
    void Append(const std::vector<archive::EventRecord>& events) {
        // Each call opens its own writer and waits up to 5 s for the flush, so the events are on
        // disk before the next Poll.
        archive::EventArchive writer(File());
        for (const archive::EventRecord& event : events) {
            writer.Append(event);
        }
        ASSERT_TRUE(writer.Flush(5s));
    }
    static archive::EventRecord Command(int address, const char* command) {
        return archive::CommandEvent({kLink, address, 15}, QString::fromLatin1(command));
    }

    qav::test::TempDir dir;
    std::vector<Published> published;
};

TEST_F(ArchiveFollowerTest, AnArchiveThatAppearsLaterIsAllNew) {
    // The follower starts before any archive exists, so its first Poll publishes nothing.
    ArchiveFollower follower = Follower();
    follower.Poll();
    EXPECT_TRUE(published.empty());
    Append({Command(2, "start")});
    // Every event of a file that appears later is new.
    follower.Poll();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].address, 2);
    EXPECT_EQ(published[0].event[QStringLiteral("command")].toString(), QStringLiteral("start"));
    follower.Poll();
    EXPECT_EQ(published.size(), 1u) << "each event once";
}

TEST_F(ArchiveFollowerTest, AnArchiveSetAsideAndStartedAnewIsFollowedFromItsStart) {
    Append({Command(1, "start"), Command(1, "stop"), Command(1, "reset")});
    // Events already in the archive when the follower is made count as history.
    ArchiveFollower follower = Follower();
    follower.Poll();
    EXPECT_TRUE(published.empty()) << "history is not sent";
    // Setting the file aside and writing a new one restarts the numbering. The follower notices
    // the new file and takes it from its first event.
    ASSERT_TRUE(archive::SetDamagedArchiveAside(File()).has_value());
    Append({Command(1, "restart")});
    follower.Poll();
    ASSERT_EQ(published.size(), 1u) << "the new file's first event, although its number is below the old end";
    EXPECT_EQ(published[0].event[QStringLiteral("command")].toString(), QStringLiteral("restart"));
}

TEST_F(ArchiveFollowerTest, ALongBurstGoesOutOverSeveralPassesInOrder) {
    // The start written before the follower exists is history, so only the burst of 450 is sent.
    Append({Command(1, "start")});
    ArchiveFollower follower = Follower();
    std::vector<archive::EventRecord> burst;
    for (int k = 0; k < 450; ++k) {
        burst.push_back(Command(1 + k % 2, k % 2 ? "stop" : "start"));
    }
    Append(burst);
    std::vector<std::size_t> perPass;
    for (int pass = 0; pass < 4; ++pass) {
        const std::size_t before = published.size();
        follower.Poll();
        perPass.push_back(published.size() - before);
    }
    // Each pass sends at most 200, so 450 goes out as 200, 200 and 50, and the fourth pass finds
    // nothing.
    EXPECT_EQ(perPass, (std::vector<std::size_t>{200, 200, 50, 0}));
    for (std::size_t k = 0; k < published.size(); ++k) {
        // Addresses alternate from 1 exactly as appended, so order holds across passes.
        EXPECT_EQ(published[k].address, static_cast<int>(1 + k % 2)) << k;
    }
}

// Another program holding the file locked: the pass does not wait for it, and what was appended goes out
// once the lock is gone.
TEST_F(ArchiveFollowerTest, ALockedArchiveIsPassedOverWithoutWaiting) {
    Append({Command(1, "start")});
    // stop is appended after the follower is made, so it is the one event to go out.
    ArchiveFollower follower = Follower();
    Append({Command(1, "stop")});
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &holder), SQLITE_OK);
    // Exclusive locking mode and the open transaction keep every other connection out of the file.
    // The insert is rolled back later and is never seen.
    ASSERT_EQ(sqlite3_exec(holder,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO events(time_ms, "
                           "utc_offset, kind, source, text) VALUES(0, 0, 'settings', 'panel', '')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    follower.Poll();
    // The Poll gives up on the lock at once rather than waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "no waiting for the lock";
    EXPECT_TRUE(published.empty());
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // With the lock gone, the waiting stop goes out once.
    follower.Poll();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].event[QStringLiteral("command")].toString(), QStringLiteral("stop"));
}

}  // namespace
}  // namespace qav::feed
