// Read-all and write-all against the simulated relay, with the operator's choices on failed rows.
#include <gtest/gtest.h>

#include <algorithm>

#include "relay_parameters.h"
#include "scripted_prompt.h"
#include "sim_link.h"

namespace qav::params {
namespace {

using platform::PromptAnswer;

TEST(RelayParametersTest, ReadsEveryRowWithProgressAndClearsTheMarks) {
    SimLink link({"--param", "151=50", "--param", "232=-35", "--param", "203=-9", "--firmware", "12"});
    test::ScriptedPrompt prompt;
    ParameterSet set(12);
    set.Edit(153, QStringLiteral("100"));
    std::vector<int> progress;
    EXPECT_EQ(ReadAllParameters(set, link.Target(), prompt, [&](int p) { progress.push_back(p); }),
              WalkEnd::Completed);
    EXPECT_EQ(set.ValueText(151), QStringLiteral("50"));
    EXPECT_EQ(set.ValueText(232), QStringLiteral("-3.5"));
    EXPECT_EQ(set.ValueText(203), QStringLiteral("-9"));
    EXPECT_EQ(set.ValueText(230), QStringLiteral("12"));
    EXPECT_EQ(set.ValueText(153), QStringLiteral("60"));
    EXPECT_FALSE(set.AnyChanged());
    EXPECT_EQ(progress, (std::vector<int>{0,  4,  9,  14, 19, 23, 28, 33, 38, 42, 47,
                                          52, 57, 61, 66, 71, 76, 80, 85, 90, 95, 0}));
    EXPECT_TRUE(prompt.Calls().empty());
}

TEST(RelayParametersTest, WritesOnlyTheChangedEditableRowsOrAllOfThem) {
    SimLink link;
    test::ScriptedPrompt prompt;
    ParameterSet set(15);
    set.Edit(153, QStringLiteral("100"));
    set.Edit(232, QStringLiteral("-2.5"));
    set.SetRegisterValue(217, 500, true);  // loaded into a read-only row: never written
    EXPECT_EQ(WriteAllParameters(set, link.Target(), true, prompt, {}), WalkEnd::Completed);
    EXPECT_EQ(link.Get(153), "ok 100");
    EXPECT_EQ(link.Get(232), "ok 65511");  // -25 as the register's 16 bits
    EXPECT_EQ(link.Get(217), "ok 0");
    EXPECT_FALSE(set.Changed(153));
    EXPECT_FALSE(set.Changed(232));
    EXPECT_TRUE(set.Changed(217));

    // Unmarked rows are written only when every row is asked for.
    set.SetRegisterValue(150, 300, false);
    EXPECT_EQ(WriteAllParameters(set, link.Target(), true, prompt, {}), WalkEnd::Completed);
    EXPECT_EQ(link.Get(150), "ok 100");
    EXPECT_EQ(WriteAllParameters(set, link.Target(), false, prompt, {}), WalkEnd::Completed);
    EXPECT_EQ(link.Get(150), "ok 300");
    EXPECT_TRUE(prompt.Calls().empty());
}

TEST(RelayParametersTest, ARefusedWriteAsksAndContinueKeepsTheMark) {
    SimLink link;
    test::ScriptedPrompt prompt;
    ParameterSet set(15);
    set.SetRegisterValue(150, 900, true);  // beyond 800: not sent, refused like the relay refuses it
    set.Edit(151, QStringLiteral("40"));
    link.Sim().Command("exception 1 2");
    prompt.Script({PromptAnswer::Continue, PromptAnswer::TryAgain, PromptAnswer::Continue});
    EXPECT_EQ(WriteAllParameters(set, link.Target(), true, prompt, {}), WalkEnd::Completed);
    link.Sim().Command("exception 0");
    const auto calls = prompt.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text,
              QStringLiteral("Ошибка сохранения параметра 'адрес:150'\r\n\"[ 150 адрес ] CT nom i : "
                             "Номинальный ток ТТ, А\""));
    EXPECT_TRUE(calls[1].text.startsWith(QStringLiteral("Ошибка сохранения параметра 'адрес:151'")));
    EXPECT_EQ(calls[2], calls[1]);
    EXPECT_TRUE(set.Changed(150));
    EXPECT_TRUE(set.Changed(151));
    EXPECT_EQ(link.Get(150), "ok 100");
    EXPECT_EQ(link.Get(151), "ok 0");

    // Try again after the relay recovers succeeds; cancel stops the walk.
    prompt.Script({PromptAnswer::Cancel});
    EXPECT_EQ(WriteAllParameters(set, link.Target(), true, prompt, {}), WalkEnd::Cancelled);
    EXPECT_EQ(link.Get(151), "ok 0");  // 150 came first and was cancelled
}

TEST(RelayParametersTest, AFailedReadContinuedKeepsTheValueAndTheMark) {
    SimLink link;
    test::ScriptedPrompt prompt;
    ParameterSet set(15);
    set.Edit(150, QStringLiteral("200"));
    link.Sim().Command("drop 1");
    prompt.Script({PromptAnswer::TryAgain, PromptAnswer::Continue, PromptAnswer::Cancel});
    std::vector<int> progress;
    EXPECT_EQ(ReadAllParameters(set, link.Target(), prompt, [&](int p) { progress.push_back(p); }),
              WalkEnd::Cancelled);
    const auto calls = prompt.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0],
              (platform::PromptRequest{
                  QStringLiteral("Ошибка загрузки параметра 'адрес:150'\r\n\"[ 150 адрес ] CT nom i : "
                                 "Номинальный ток ТТ, А\""),
                  QStringLiteral("Внимание"), platform::PromptIcon::Warning,
                  platform::PromptButtons::CancelTryContinue, 1, true}));
    EXPECT_EQ(calls[1], calls[0]);
    EXPECT_TRUE(calls[2].text.startsWith(QStringLiteral("Ошибка загрузки параметра 'адрес:151'")));
    EXPECT_EQ(set.ValueText(150), QStringLiteral("200"));
    EXPECT_TRUE(set.Changed(150));  // not read, so still not known to be in the relay
    EXPECT_EQ(progress, (std::vector<int>{0, 0}));
}

// The link rows go last, so that everything else is written while the relay still answers as before; an
// action the engineer did not arm is never sent as 1, not even by a write of every row.
TEST(RelayParametersTest, WritesTheLinkRowsLastAndNoActionUnasked) {
    SimLink link;
    test::ScriptedPrompt prompt;
    ParameterSet set(15);
    ASSERT_EQ(ReadAllParameters(set, link.Target(), prompt, {}), WalkEnd::Completed);
    set.Edit(223, QStringLiteral("1"));
    set.Edit(153, QStringLiteral("100"));
    set.Edit(246, QStringLiteral("16"));
    set.SetRegisterValue(221, 1, true);  // as if it came from the relay or a file: not armed
    set.SetRegisterValue(242, 1, true);
    WriteReport changed;
    EXPECT_EQ(WriteAllParameters(set, link.Target(), true, prompt, {}, &changed), WalkEnd::Completed);
    EXPECT_EQ(changed.written, (std::vector<int32_t>{153, 246, 223}));
    EXPECT_EQ(changed.linkChanged, (std::vector<int32_t>{223}));
    EXPECT_EQ(link.Get(221), "ok 0");
    EXPECT_EQ(link.Get(242), "ok 0");

    WriteReport all;
    EXPECT_EQ(WriteAllParameters(set, link.Target(), false, prompt, {}, &all), WalkEnd::Completed);
    ASSERT_GE(all.written.size(), 5u);
    EXPECT_EQ(std::vector<int32_t>(all.written.end() - 5, all.written.end()),
              (std::vector<int32_t>{222, 223, 227, 228, 229}));
    EXPECT_TRUE(all.linkChanged.empty());  // the relay has them already
    EXPECT_EQ(std::count(all.written.begin(), all.written.end(), 221), 0);
    EXPECT_EQ(link.Get(221), "ok 0");

    ASSERT_EQ(set.Edit(242, QStringLiteral("0")), EditResult::Accepted);
    ASSERT_EQ(set.Edit(242, QStringLiteral("1"), true), EditResult::Accepted);
    EXPECT_EQ(WriteAllParameters(set, link.Target(), true, prompt, {}), WalkEnd::Completed);
    EXPECT_EQ(link.Get(242), "ok 1");
    EXPECT_FALSE(set.Armed(242));
    EXPECT_TRUE(prompt.Calls().empty());
}

}  // namespace
}  // namespace qav::params
