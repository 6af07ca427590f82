// Settings files on disk: what a save writes, what a load makes of a file written by hand.
#include <gtest/gtest.h>

#include "parameter_set.h"
#include "scripted_prompt.h"
#include "settings_file.h"
#include "temp_dir.h"

namespace qav::params {
namespace {

using test::FileBytes;
using test::TempDir;
using test::WriteBytes;

TEST(SettingsFileTest, ProposesTheDateAsName) {
    EXPECT_EQ(ProposedFileName(QDate(2024, 3, 5)), QStringLiteral("20240305"));
}

TEST(SettingsFileTest, SavesEveryRowInOrderAndLoadsBackWithoutMarks) {
    TempDir dir;
    test::ScriptedPrompt prompt;
    ParameterSet set(15);
    set.Edit(155, QStringLiteral("2.3"));
    set.Edit(232, QStringLiteral("-10"));
    ASSERT_TRUE(SaveSettingsFile(set, dir / "a.qav510", prompt));
    EXPECT_FALSE(set.AnyChanged());
    const std::string bytes = FileBytes(dir / "a.qav510");
    EXPECT_EQ(bytes.rfind("[QAV510config]\r\n150=100\r\n151=0\r\n152=5\r\n153=60\r\n154=0\r\n155=23\r\n", 0),
              0u);
    EXPECT_NE(bytes.find("\r\n230=15\r\n231=1\r\n232=-100\r\n"), std::string::npos);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 98);

    ParameterSet other(15);
    other.Edit(153, QStringLiteral("100"));
    LoadSettingsFile(other, dir / "a.qav510");
    EXPECT_EQ(other.ValueText(155), QStringLiteral("2.3"));
    EXPECT_EQ(other.ValueText(232), QStringLiteral("-10.0"));
    EXPECT_TRUE(other.Changed(155));
    EXPECT_EQ(other.ValueText(153), QStringLiteral("60"));
    EXPECT_TRUE(other.Changed(153));  // the file's 60 differs from the edited 100
    LoadSettingsFile(set, dir / "a.qav510");
    EXPECT_FALSE(set.AnyChanged());
    EXPECT_TRUE(prompt.Calls().empty());
}

TEST(SettingsFileTest, SavingIntoAnExistingFileKeepsItsOtherLines) {
    TempDir dir;
    WriteBytes(dir / "b.qav510", "; commissioning of pump 3\n[site]\nname=pump 3\n[QAV510config]\n151=40\n");
    test::ScriptedPrompt prompt;
    ParameterSet set(15);
    ASSERT_TRUE(SaveSettingsFile(set, dir / "b.qav510", prompt));
    const std::string bytes = FileBytes(dir / "b.qav510");
    EXPECT_EQ(
        bytes.rfind("; commissioning of pump 3\n[site]\nname=pump 3\n[QAV510config]\n151=0\n150=100\n152=5\n",
                    0),
        0u);
}

TEST(SettingsFileTest, LoadsAFileWrittenByHand) {
    TempDir dir;
    WriteBytes(
        dir / "c.qav510",
        "[other]\r\n150=300\r\n[QAV510config]\r\n150=12abc\r\n151=abc\r\n189=497\r\n230=9\r\n151 = 7\r\n"
        "202=\r\n244=  -3\r\n");
    ParameterSet set(15);
    set.Edit(202, QStringLiteral("90"));
    LoadSettingsFile(set, dir / "c.qav510");
    const struct {
        int32_t reg;
        const char* shown;
        bool changed;
    } cases[] = {
        {150, "12", true},  // below its limits, kept as loaded and flagged
        {151, "0", false},  // "abc" is 0, the value already shown; only the first key of a name counts
        {189, "49.7", false}, {230, "9", true},  // the firmware row too, though not editable
        {202, "90", false},                      // an empty value keeps the row, and clears its mark
        {244, "-3", true},    {153, "60", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set.ValueText(c.reg), QString::fromUtf8(c.shown)) << c.reg;
        EXPECT_EQ(set.Changed(c.reg), c.changed) << c.reg;
    }
    EXPECT_TRUE(set.OutOfRange(150));
    EXPECT_TRUE(set.OutOfRange(244));

    ParameterSet untouched(15);
    untouched.Edit(153, QStringLiteral("100"));
    WriteBytes(dir / "d.qav510", "[QAV510CONFIGURATION]\n150=300\n");
    LoadSettingsFile(untouched, dir / "d.qav510");
    LoadSettingsFile(untouched, dir / "missing.qav510");
    EXPECT_EQ(untouched.RegisterValue(150), 100);
    EXPECT_EQ(untouched.RegisterValue(153), 100);
    EXPECT_FALSE(untouched.AnyChanged());
}

TEST(SettingsFileTest, AFailedKeyWriteAsksAndCancelStops) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.qav510");  // a folder where the file should be
    test::ScriptedPrompt prompt;
    prompt.Script(
        {platform::PromptAnswer::TryAgain, platform::PromptAnswer::Continue, platform::PromptAnswer::Cancel});
    ParameterSet set(15);
    set.Edit(150, QStringLiteral("200"));
    set.Edit(151, QStringLiteral("20"));
    EXPECT_FALSE(SaveSettingsFile(set, dir / "folder.qav510", prompt));
    const auto calls = prompt.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0],
              (platform::PromptRequest{
                  QStringLiteral("Ошибка сохранения параметра 'адрес:150'\r\n\"[ 150 адрес ] CT nom i : "
                                 "Номинальный ток ТТ, А\""),
                  QStringLiteral("Внимание"), platform::PromptIcon::Warning,
                  platform::PromptButtons::CancelTryContinue, 1, true}));
    EXPECT_TRUE(calls[2].text.startsWith(QStringLiteral("Ошибка сохранения параметра 'адрес:151'")));
    EXPECT_TRUE(set.Changed(150));
    EXPECT_TRUE(set.Changed(151));
}

}  // namespace
}  // namespace qav::params
