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

// ProposedFileName writes the year in four digits and the month and day in two digits each, with
// no separators, so a single-digit month or day gets a leading zero.
TEST(SettingsFileTest, ProposesTheDateAsName) {
    EXPECT_EQ(ProposedFileName(QDate(2024, 3, 5)), QStringLiteral("20240305"));
}

// A save writes every catalogue row, not only the edited ones. It clears the unsaved marks but
// keeps the changed marks, because a file is not the relay.
TEST(SettingsFileTest, SavesEveryRowInOrderAndLoadsBackWithoutMarks) {
    TempDir dir;
    test::ScriptedPrompt prompt;
    ParameterSet set(15);
    set.Edit(155, QStringLiteral("2.3"));
    set.Edit(232, QStringLiteral("-10"));
    ASSERT_TRUE(SaveSettingsFile(set, dir / "a.qav510", prompt));
    EXPECT_FALSE(set.AnyUnsaved());
    EXPECT_TRUE(set.AnyChanged());  // saved, not written
    const std::string bytes = FileBytes(dir / "a.qav510");
    // The file holds register units, not the shown text: 2.3 on a tenths row is stored as 23, and
    // -10 as -100. rfind at position 0 checks that the file starts with exactly this text.
    EXPECT_EQ(bytes.rfind("[QAV510config]\r\n150=100\r\n151=0\r\n152=5\r\n153=60\r\n154=0\r\n155=23\r\n", 0),
              0u);
    EXPECT_NE(bytes.find("\r\n230=15\r\n231=1\r\n232=-100\r\n"), std::string::npos);
    // Counting the line feeds fixes how many lines a save produces, so a dropped or doubled row
    // fails here.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 98);

    // This set's own edit of 153 must not survive the load: the file's value replaces it.
    ParameterSet other(15);
    other.Edit(153, QStringLiteral("100"));
    LoadSettingsFile(other, dir / "a.qav510");
    EXPECT_EQ(other.ValueText(155), QStringLiteral("2.3"));
    // The register's -100 comes back as one-decimal text, -10.0, not the -10 that was typed.
    EXPECT_EQ(other.ValueText(232), QStringLiteral("-10.0"));
    EXPECT_TRUE(other.Changed(155));
    EXPECT_EQ(other.ValueText(153), QStringLiteral("60"));
    EXPECT_TRUE(other.Changed(153));  // the file's 60 differs from the edited 100
    set.SetWritten(155);
    set.SetWritten(232);
    // Once the two edited rows are marked written, the file matches what the relay is known to
    // hold, so loading it leaves nothing marked.
    LoadSettingsFile(set, dir / "a.qav510");
    EXPECT_FALSE(set.AnyChanged());
    EXPECT_TRUE(prompt.Calls().empty());
}

// Saving into an existing file rewrites only keys of the [QAV510config] section and keeps its LF
// line ends, the comment and the other section. The existing 151 is updated where it stands, and
// the other rows follow it.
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

// This hand-written file checks several loading rules. Keys under other sections are ignored, and
// spaces around names and values are trimmed. Of two keys with the same name only the first
// counts, and an empty value leaves the row as it was.
TEST(SettingsFileTest, LoadsAFileWrittenByHand) {
    TempDir dir;
    WriteBytes(dir / "c.qav510",
               "[other]\r\n150=300\r\n[QAV510config]\r\n150=12\r\n151= 0 \r\n189=497\r\n151 = 7\r\n"
               "202=\r\n244=  -3\r\n");
    ParameterSet set(15);
    set.Edit(202, QStringLiteral("90"));
    const LoadOutcome outcome = LoadSettingsFile(set, dir / "c.qav510");
    // Out-of-range values do not stop the load; they are flagged, not rejected.
    EXPECT_EQ(outcome.status, LoadStatus::Loaded);
    EXPECT_TRUE(outcome.bad.empty());
    const struct {
        int32_t reg;
        const char* shown;
        bool changed;
    } cases[] = {
        {150, "12", true},  // below its limits, kept as loaded and flagged
        {151, "0", false},  // the value already shown; only the first key of a name counts
        {189, "49.7", false}, {202, "90", true},  // an empty value keeps the row and its mark
        {244, "-3", true},    {153, "60", false},
    };
    // Streaming c.reg names the register in any failure message, since the cases share one loop.
    for (const auto& c : cases) {
        EXPECT_EQ(set.ValueText(c.reg), QString::fromUtf8(c.shown)) << c.reg;
        EXPECT_EQ(set.Changed(c.reg), c.changed) << c.reg;
    }
    // The file's 12 for 150 and -3 for 244 were taken although they lie outside their limits.
    EXPECT_TRUE(set.OutOfRange(150));
    EXPECT_TRUE(set.OutOfRange(244));
    // With nothing rejected, skipped or mismatched, the report is the plain success sentence.
    EXPECT_EQ(LoadResultText(set, outcome, QStringLiteral("c")),
              QStringLiteral("Файл настроек успешно загружен."));
}

// A value must be a whole number of register units. So "5O", "two" and "on" are refused, and so is
// "49.7", even though 189 is shown in tenths. Refused rows are reported in file order with their
// raw text.
TEST(SettingsFileTest, ARowThatIsNotAWholeNumberIsNotLoadedAndIsNamed) {
    TempDir dir;
    WriteBytes(dir / "bad.qav510", "[QAV510config]\n151=5O\n153=100\n157=two\n189=49.7\n200=on\n");
    ParameterSet set(15);
    // 157 starts from a relay value that differs from its factory value, so the test can tell a
    // refused row keeps its old value rather than resetting.
    set.SetFromRelay(157, 2);
    const LoadOutcome outcome = LoadSettingsFile(set, dir / "bad.qav510");
    EXPECT_EQ(outcome.bad, (std::vector<BadValue>{{151, "5O"}, {157, "two"}, {189, "49.7"}, {200, "on"}}));
    EXPECT_EQ(set.ValueText(153), QStringLiteral("100"));  // the good row is loaded
    for (const int32_t reg : {151, 157, 189, 200}) {
        // A refused row keeps what it held: the relay's 2 for 157 and the factory value for the
        // others, and none of them is marked.
        EXPECT_EQ(set.RegisterValue(reg), reg == 157 ? 2 : set.Catalogue().Find(reg)->factory) << reg;
        EXPECT_FALSE(set.Changed(reg)) << reg;
    }
    // Each refused row is listed as its catalogue label followed by the raw file text in quotes,
    // with rows joined by CRLF.
    EXPECT_EQ(LoadResultText(set, outcome, QStringLiteral("bad")),
              QStringLiteral("Файл настроек загружен не полностью.\r\n"
                             "Не загружены параметры, значения которых не являются целыми числами в единицах "
                             "регистра (остались прежние значения):\r\n"
                             "[ 151 адрес ] Rated Inom : Номинальный ток двигателя, А = \"5O\"\r\n"
                             "[ 157 адрес ] Imax protec : Разрешение работы защиты = \"two\"\r\n"
                             "[ 189 адрес ] Frequency Min : Минимальное значение частоты напряжения, Гц = "
                             "\"49.7\"\r\n"
                             "[ 200 адрес ] Motor OP RS-2/5 : Дистанционный пуск и останов двигателя по "
                             "интерфейсу RS-232/RS485 = \"on\""));
}

// A file is a settings file only if the exact section name [QAV510config] holds at least one key.
// A longer section name, a 20-byte string with embedded zero bytes and an empty file all fail. The
// explicit length keeps the zeros in the std::string.
TEST(SettingsFileTest, AFileWithoutAnyKeyIsNotASettingsFile) {
    TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
        LoadStatus status;
    } cases[] = {
        {"other.qav510", "[QAV510CONFIGURATION]\n150=300\n", LoadStatus::NotSettingsFile},
        {"utf16.qav510",
         std::string("\xFF\xFE[\0Q\0]\0\n\0"
                     "1\0"
                     "5\0"
                     "0\0=\0"
                     "9\0",
                     20),
         LoadStatus::NotSettingsFile},
        {"empty.qav510", "", LoadStatus::NotSettingsFile},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / c.name, c.bytes);
        ParameterSet set(15);
        set.Edit(153, QStringLiteral("100"));
        const LoadOutcome outcome = LoadSettingsFile(set, dir / c.name);
        EXPECT_EQ(outcome.status, c.status) << c.name;
        // A file that is not a settings file leaves the set untouched, including the earlier edit
        // to 100.
        EXPECT_EQ(set.RegisterValue(153), 100);
        EXPECT_EQ(LoadResultText(set, outcome, QStringLiteral("f")),
                  QStringLiteral("Файл f не является файлом настроек КАВ-510: в нем нет ни одного параметра "
                                 "(раздел [QAV510config])."));
    }
    ParameterSet set(15);
    // A path that cannot be opened is reported as Unreadable, a status distinct from
    // NotSettingsFile.
    EXPECT_EQ(LoadSettingsFile(set, dir / "missing.qav510").status, LoadStatus::Unreadable);
}

// Another relay's file: its counters and firmware version are its own, and its actions are not taken.
TEST(SettingsFileTest, ReadOnlyRowsAndActionsAreNotLoaded) {
    TempDir dir;
    WriteBytes(dir / "o.qav510",
               "[QAV510config]\n153=100\n217=1200\n218=800\n220=111\n221=1\n230=9\n242=1\n");
    // Read-only rows are never loaded in either mode; the action rows 221 and 242 are loaded only
    // when takeActions is set.
    for (const bool takeActions : {false, true}) {
        ParameterSet set(15);
        set.SetFromRelay(217, 40);
        const LoadOutcome outcome = LoadSettingsFile(set, dir / "o.qav510", takeActions);
        // 217 keeps the relay's 40, 218 stays 0 and 220 keeps 586; none takes the file's number.
        EXPECT_EQ(set.RegisterValue(217), 40);
        EXPECT_EQ(set.RegisterValue(218), 0);
        EXPECT_EQ(set.RegisterValue(220), 586);
        // The row shows the set's own firmware, 15, while the file's 9 is only reported through
        // fileFirmware.
        EXPECT_EQ(set.ValueText(230), QStringLiteral("15"));
        for (const int32_t reg : {217, 218, 219, 220, 230}) {
            EXPECT_FALSE(set.Changed(reg)) << reg;
        }
        EXPECT_EQ(outcome.fileFirmware, 9);
        for (const int32_t reg : {221, 242}) {
            EXPECT_EQ(set.RegisterValue(reg), takeActions ? 1 : 0) << reg;
            EXPECT_EQ(set.Armed(reg), takeActions) << reg;
        }
        // Skipped actions are listed for the report. When actions are taken the list is empty, and
        // the rows hold 1 and are armed.
        EXPECT_EQ(outcome.actions, takeActions ? std::vector<int32_t>{} : (std::vector<int32_t>{221, 242}));
        if (!takeActions) {
            // The report joins the skipped actions, each with the meaning of its value, and then
            // the firmware mismatch sentence.
            EXPECT_EQ(
                LoadResultText(set, outcome, QStringLiteral("o")),
                QStringLiteral("Файл настроек загружен не полностью.\r\n"
                               "Не загружены действия (их задает только изменение параметра вручную):\r\n"
                               "[ 221 адрес ] Default Factor : Восстановление заводских параметров = 1 "
                               "(восстановление заводских параметров КАВ-510 при его перезапуске)\r\n"
                               "[ 242 адрес ] Energy RESET : Сброс счетчиков энергии = 1 (сброс счетчиков "
                               "энергии КАВ-510)\r\n"
                               "Версия микропрограммы в файле настроек (9) отличается от версии КАВ-510 "
                               "(15)."));
        }
    }
}

TEST(SettingsFileTest, TheCloseQuestionSaysWhatIsMissing) {
    TempDir dir;
    test::ScriptedPrompt prompt;
    ParameterSet set(15);
    // An empty string means nothing is pending, so closing needs no question.
    EXPECT_EQ(CloseQuestion(set), QString());
    set.Edit(157, QStringLiteral("1"));
    EXPECT_EQ(CloseQuestion(set),
              QStringLiteral("Не все изменения сохранены: есть параметры, не записанные в "
                             "устройство и не сохраненные в файл. Действительно выйти?"));
    // After saving to a file the question changes wording: the edit is now in a file but still not
    // in the relay.
    ASSERT_TRUE(SaveSettingsFile(set, dir / "s.qav510", prompt));
    EXPECT_TRUE(set.Changed(157));  // saved, but still not in the relay
    EXPECT_EQ(
        CloseQuestion(set),
        QStringLiteral("Не все изменения записаны в устройство (выделены красным). Действительно выйти?"));
    set.SetWritten(157);
    // Only after the row is written is nothing pending.
    EXPECT_EQ(CloseQuestion(set), QString());
}

// A folder in place of the file makes every key write fail. The scripted answers drive the prompt:
// TryAgain asks again about 150, Continue moves on to 151, and Cancel stops the save, which then
// returns false.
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
    // The whole request is compared field by field: the text with the row's catalogue label, the
    // caption, the warning icon and the three-button set.
    EXPECT_EQ(calls[0],
              (platform::PromptRequest{
                  QStringLiteral("Ошибка сохранения параметра 'адрес:150'\r\n\"[ 150 адрес ] CT nom i : "
                                 "Номинальный ток ТТ, А\""),
                  QStringLiteral("Внимание"), platform::PromptIcon::Warning,
                  platform::PromptButtons::CancelTryContinue, 1, true}));
    EXPECT_TRUE(calls[2].text.startsWith(QStringLiteral("Ошибка сохранения параметра 'адрес:151'")));
    // A failed save clears no unsaved marks and no changed marks.
    EXPECT_TRUE(set.Changed(150));
    EXPECT_TRUE(set.Changed(151));
}

}  // namespace
}  // namespace qav::params
