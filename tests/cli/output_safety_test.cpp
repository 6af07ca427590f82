// The tool's outputs on real files of every kind: devices and FIFOs written through, standard output as "-",
// planted links and FIFOs at the names an older tool used for its temporary files, and two tools writing one
// output at the same time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QStringDecoder>
#include <future>

#include "db_fixtures.h"
#include "fifo_reader.h"
#include "run_tool.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::cli {
namespace {

namespace fs = std::filesystem;
using qav::test::FileBytes;
using qav::test::RunTool;
using qav::test::SimProcess;
using qav::test::TempDir;
using qav::test::ToolRun;
using qav::test::WriteBytes;

// Paths go to the tool as QStrings built from the path's narrow native string.
QString Arg(const fs::path& file) {
    return QString::fromStdString(file.string());
}

// These global options point the tool at the simulator on the loopback address with a timeout of
// 1000, and they go before the command.
QStringList SimTcp(const SimProcess& sim) {
    return {"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()), "--timeout", "1000"};
}

// A day of `count` records from 00:00:00 on, every value of a record `value`.
void WriteLongDay(const fs::path& file, int day, int count, int value) {
    std::vector<database::_tagSTRUCT_DATA> records;
    for (int i = 0; i < count; ++i) {
        // Index i becomes hour i / 3600 % 24, minute i / 60 % 60 and second i % 60. For example, i
        // = 3725 gives 01:02:05, and the last of 20000 records, i = 19999, gives 05:33:19.
        records.push_back(database::test::Record(i / 3600 % 24, i / 60 % 60, i % 60));
        for (int32_t& v : records.back().nValue) {
            v = value;
        }
    }
    // Only the day varies; the month and year are fixed at March 2024.
    database::test::WriteDay(file, {day, 3, 2024}, records);
}

TEST(ToolOutputs, JournalWritesThroughADeviceAFifoAndStandardOutput) {
    SimProcess sim;
    TempDir home;
    const fs::path device = home / "null";
    // A character device node is made in the temporary directory. Without the privilege to create
    // it, the test is skipped.
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        GTEST_SKIP() << "mknod needs root";
    }
    const auto toDevice = RunTool(SimTcp(sim) + QStringList{"journal", Arg(device)}, home.Path());
    EXPECT_EQ(toDevice.status, 0) << toDevice.err.toStdString();
    // The tool has to write into the existing node; replacing the node with a regular file would
    // fail this check.
    EXPECT_TRUE(fs::is_character_file(device)) << "the device node was replaced";

    const fs::path fifo = home / "report.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader runs on its own thread and starts before the tool, because opening a FIFO for
    // writing blocks until a reader opens it. The tool gets the longer limit of 20000 for the same
    // reason.
    std::future<std::string> read =
        std::async(std::launch::async, qav::test::ReadFifoFor, fifo, std::chrono::seconds(20));
    const auto toFifo = RunTool(SimTcp(sim) + QStringList{"journal", Arg(fifo)}, home.Path(), 20000);
    EXPECT_EQ(toFifo.status, 0) << toFifo.err.toStdString();
    EXPECT_NE(read.get().find("</html>"), std::string::npos);
    // The FIFO is still a FIFO afterwards, not a regular file put in its place.
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A dash means standard output and needs an explicit format; HTML is accepted for the journal.
    const auto toStdout = RunTool(SimTcp(sim) + QStringList{"journal", "-", "--format", "html"}, home.Path());
    EXPECT_EQ(toStdout.status, 0) << toStdout.err.toStdString();
    EXPECT_TRUE(toStdout.out.contains("</html>"));
    EXPECT_FALSE(fs::exists(home / "-"));
    // CSV is not accepted as a journal format, so the usage status 2 follows.
    EXPECT_EQ(RunTool(SimTcp(sim) + QStringList{"journal", "-", "--format", "csv"}, home.Path()).status, 2);
}

TEST(ToolOutputs, ExportToStandardOutputNeedsAFormat) {
    TempDir home;
    WriteLongDay(home / "09032024.db", 9, 3, 10);
    const auto csv = RunTool({"export", Arg(home / "09032024.db"), "-", "--format", "csv"}, home.Path());
    EXPECT_EQ(csv.status, 0) << csv.err.toStdString();
    // Three records plus the header make four CRLF line ends.
    EXPECT_EQ(csv.out.count("\r\n"), 4);
    EXPECT_TRUE(csv.out.startsWith(QStringLiteral("Дата;Время;")));
    // With the table on standard output, the row count moves to standard error and ends in CRLF.
    // When the table goes to a file, the count instead goes to standard output with a plain line
    // feed.
    EXPECT_EQ(csv.err, "rows\t3\r\n") << "the count goes with the messages";

    const auto xlsx = RunTool({"export", Arg(home / "09032024.db"), "-", "--format", "xlsx"}, home.Path());
    EXPECT_EQ(xlsx.status, 0) << xlsx.err.toStdString();
    EXPECT_TRUE(xlsx.out.startsWith("PK"));
    // Without --format the dash gives usage status 2, and no file named with a dash is made.
    EXPECT_EQ(RunTool({"export", Arg(home / "09032024.db"), "-"}, home.Path()).status, 2);
    EXPECT_FALSE(fs::exists(home / "-"));
}

TEST(ToolOutputs, PlantedLinksAndFifosAtOldTemporaryNamesAreLeftAlone) {
    SimProcess sim;
    TempDir home;
    WriteLongDay(home / "09032024.db", 9, 5, 10);
    // The planted links point at this private file. Its content after the runs shows whether
    // anything was written through them.
    WriteBytes(home / "secret", "private");
    ::chmod((home / "secret").c_str(), 0600);
    // Symbolic links and a FIFO sit at names ending in .part and .partial next to the three
    // outputs.
    fs::create_symlink(home / "secret", home / "report.csv.part");
    fs::create_symlink(home / "secret", home / "relay.qav510.partial");
    ASSERT_EQ(::mkfifo((home / "report.xlsx.part").c_str(), 0600), 0);

    const auto csv = RunTool({"export", Arg(home / "09032024.db"), Arg(home / "report.csv")}, home.Path());
    EXPECT_EQ(csv.status, 0) << csv.err.toStdString();
    const auto xlsx =
        RunTool({"export", Arg(home / "09032024.db"), Arg(home / "report.xlsx")}, home.Path(), 20000);
    EXPECT_EQ(xlsx.status, 0) << "the export waited on the FIFO";
    const auto read =
        RunTool(SimTcp(sim) + QStringList{"params", "read", Arg(home / "relay.qav510")}, home.Path());
    EXPECT_EQ(read.status, 0) << read.err.toStdString();

    // The linked file keeps its bytes, so no output went through the planted links.
    EXPECT_EQ(FileBytes(home / "secret"), "private");
    for (const char* name : {"report.csv", "report.xlsx", "relay.qav510"}) {
        // symlink_status looks at the name itself, so each output must be a regular file, not a
        // link that was left in place or followed.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(home / name))) << name;
    }
    EXPECT_NE(FileBytes(home / "relay.qav510").find("[QAV510config]"), std::string::npos);
}

TEST(ToolOutputs, AnExportKeepsTheModeOfTheFileItReplaces) {
    TempDir home;
    WriteLongDay(home / "09032024.db", 9, 2, 10);
    WriteBytes(home / "t.csv", "old");
    ::chmod((home / "t.csv").c_str(), 0640);
    ASSERT_EQ(RunTool({"export", Arg(home / "09032024.db"), Arg(home / "t.csv")}, home.Path()).status, 0);
    // The replaced file keeps 0640 rather than whatever mode a newly created file would get.
    EXPECT_EQ(fs::status(home / "t.csv").permissions(), fs::perms(0640));
    EXPECT_NE(FileBytes(home / "t.csv"), "old");
}

// Two tools started together on one output: each says it succeeded, and the output is one of the two
// complete results, never a mix.
TEST(ToolOutputs, TwoExportsToOneOutputLeaveOneWholeTable) {
    TempDir home;
    // Twenty thousand and fifteen thousand rows make long writes. Every value is 10 on the first
    // day and 20 on the second, so the two tables differ.
    WriteLongDay(home / "09032024.db", 9, 20000, 10);
    WriteLongDay(home / "10032024.db", 10, 15000, 20);
    for (const char* suffix : {".csv", ".xlsx"}) {
        std::vector<std::string> whole;
        for (const char* day : {"09032024", "10032024"}) {
            // Each day exported alone gives the reference bytes that a concurrent result is
            // compared with.
            const fs::path alone = home / (std::string(day) + suffix);
            ASSERT_EQ(
                RunTool({"export", Arg(home / (std::string(day) + ".db")), Arg(alone)}, home.Path()).status,
                0);
            whole.push_back(FileBytes(alone));
        }
        const fs::path out = home / (std::string("both") + suffix);
        for (int round = 0; round < 4; ++round) {
            // The two runs start together on separate threads. The lambdas capture home and out by
            // reference, and both stay alive until both get calls return.
            auto first = std::async(std::launch::async, [&] {
                return RunTool({"export", Arg(home / "09032024.db"), Arg(out)}, home.Path());
            });
            auto second = std::async(std::launch::async, [&] {
                return RunTool({"export", Arg(home / "10032024.db"), Arg(out)}, home.Path());
            });
            const ToolRun a = first.get();
            const ToolRun b = second.get();
            EXPECT_EQ(a.status, 0) << a.err.toStdString();
            EXPECT_EQ(b.status, 0) << b.err.toStdString();
            const std::string result = FileBytes(out);
            if (std::string(suffix) == ".csv") {
                // CSV carries no creation time, so the result must equal one reference byte for
                // byte.
                EXPECT_TRUE(result == whole[0] || result == whole[1]) << "a mixed table, round " << round;
            } else {
                // A workbook carries its time of creation: a sound archive whose sheet is one of the two.
                const std::string check =
                    "python3 -c 'import sys,zipfile\n"
                    "sheet=lambda f: zipfile.ZipFile(f).read(\"xl/worksheets/sheet1.xml\")\n"
                    "sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None or "
                    "sheet(sys.argv[1]) not in (sheet(sys.argv[2]), sheet(sys.argv[3])))' " +
                    out.string() + " " + (home / "09032024.xlsx").string() + " " +
                    (home / "10032024.xlsx").string();
                // std::system returns 0 here only when the script exits 0.
                EXPECT_EQ(std::system(check.c_str()), 0) << "not one whole workbook, round " << round;
            }
        }
    }
    // Any entry whose name starts with a dot counts as a leftover temporary file; none of the day
    // files, references or outputs is named that way.
    for (const auto& entry : fs::directory_iterator(home.Path())) {
        EXPECT_NE(entry.path().filename().string().front(), '.')
            << "a temporary file stayed: " << entry.path();
    }
}

TEST(ToolOutputs, TwoParamsReadsToOneFileLeaveOneWholeFile) {
    // The two simulators differ in rows 151 and 232, so the files they produce differ.
    SimProcess one({"--param", "151=11", "--param", "232=-11"});
    SimProcess two({"--param", "151=22", "--param", "232=-22"});
    TempDir home;
    const fs::path file = home / "relay.qav510";
    std::vector<std::string> whole;
    for (SimProcess* sim : {&one, &two}) {
        // The references are named alone0 and alone1 after the number of files already read.
        const fs::path alone = home / ("alone" + std::to_string(whole.size()));
        ASSERT_EQ(RunTool(SimTcp(*sim) + QStringList{"params", "read", Arg(alone)}, home.Path()).status, 0);
        whole.push_back(FileBytes(alone));
    }
    for (int round = 0; round < 6; ++round) {
        auto first = std::async(std::launch::async, [&] {
            return RunTool(SimTcp(one) + QStringList{"params", "read", Arg(file)}, home.Path());
        });
        auto second = std::async(std::launch::async, [&] {
            return RunTool(SimTcp(two) + QStringList{"params", "read", Arg(file)}, home.Path());
        });
        const ToolRun a = first.get();
        const ToolRun b = second.get();
        EXPECT_EQ(a.status, 0) << a.err.toStdString();
        EXPECT_EQ(b.status, 0) << b.err.toStdString();
        const std::string result = FileBytes(file);
        // Each round must end with one of the two reference files whole.
        EXPECT_TRUE(result == whole[0] || result == whole[1]) << "round " << round << ":\n" << result;
    }
}

// A small file system of its own, full from the start but for `room` bytes; unmounted at the end.
class FullDisk {
public:
    // A 256k tmpfs is mounted over the directory. Mounting needs privilege; when it fails, Mounted
    // reports false and nothing is filled.
    explicit FullDisk(const fs::path& where, std::size_t room) : where_(where) {
        fs::create_directories(where);
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=256k") == 0;
        if (mounted_) {
            // Fill it, then free `room` bytes.
            WriteBytes(where / "filler", std::string(256 * 1024, 'f'));
            // Shrinking the filler frees room bytes. With room = 16 * 1024, that leaves 16384
            // bytes free.
            fs::resize_file(where / "filler", fs::file_size(where / "filler") - room);
        }
    }
    ~FullDisk() {
        // MNT_DETACH detaches the mount at once, even while something still holds it.
        if (mounted_) {
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return mounted_; }

private:
    fs::path where_;
    // This stays false when the mount fails, and then the destructor unmounts nothing.
    bool mounted_ = false;
};

// A full disk is one error that names the file being written, and the file is left as it was.
TEST(ToolOutputs, AFullDiskIsOneErrorNamingTheFile) {
    SimProcess sim;
    TempDir home;
    // Two thousand rows are meant to give a table larger than the 16 KiB left on the disk.
    WriteLongDay(home / "09032024.db", 9, 2000, 10);
    // Declared after home, the disk is destroyed first, so it is unmounted before the temporary
    // directory is removed.
    FullDisk disk(home / "full", 16 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    const fs::path csv = home / "full" / "day.csv";
    const auto exported = RunTool({"export", Arg(home / "09032024.db"), Arg(csv)}, home.Path());
    EXPECT_EQ(exported.status, 1);
    // The message is the write-failure line followed by the path in quotes and parentheses.
    EXPECT_TRUE(exported.err.startsWith(QStringLiteral("Невозможно записать файл.\r\n('%1')").arg(Arg(csv))))
        << exported.err.toStdString();
    EXPECT_FALSE(fs::exists(csv));

    WriteBytes(home / "full" / "filler", std::string(256 * 1024, 'f'));  // not a byte left now
    const fs::path params = home / "full" / "relay.qav510";
    const auto read = RunTool(SimTcp(sim) + QStringList{"params", "read", Arg(params)}, home.Path());
    EXPECT_EQ(read.status, 1);
    // A single CRLF means one error line, not one line per failed step.
    EXPECT_EQ(read.err.count("\r\n"), 1) << read.err.toStdString();
    EXPECT_TRUE(read.err.startsWith(QStringLiteral("Невозможно сохранить файл настроек %1").arg(Arg(params))))
        << read.err.toStdString();
    // Nothing is left under the settings file's name.
    EXPECT_FALSE(fs::exists(params));
}

}  // namespace
}  // namespace qav::cli
