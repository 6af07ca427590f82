// The closing sequence's decisions, answered by the scripted prompt.
#include "closing_sequence.h"

#include <gtest/gtest.h>

#include <string>

#include "scripted_prompt.h"

namespace qav::panel {
namespace closing_sequence_test {

using platform::PromptAnswer;

TEST(ClosingSequence, Question) {
    // The question stays on top of other windows and asks Yes or No under a warning icon.
    const platform::PromptRequest q = ExitWhileConnectedQuestion();
    EXPECT_EQ(q.text, QStringLiteral(
                          "Внимание: КАВ подключен, вы действительно хотите выйти и разорвать соединение?"));
    EXPECT_EQ(q.caption, QStringLiteral("Внимание"));
    EXPECT_EQ(q.icon, platform::PromptIcon::Warning);
    EXPECT_EQ(q.buttons, platform::PromptButtons::YesNo);
    EXPECT_TRUE(q.topMost);
}

struct Case {
    const char* name;
    bool connected;
    std::optional<PromptAnswer> answer;  // nothing: no question expected
    ClosingDecision decision;
    std::string steps;  // R recorder ended, C connection asked, D disconnected
};

TEST(ClosingSequence, Decisions) {
    // The recorder is always ended first and the connection asked next. Only a connected relay
    // answered Yes is disconnected; No keeps the program running without disconnecting.
    const Case cases[] = {
        {"not connected", false, std::nullopt, ClosingDecision::Close, "RC"},
        {"connected, Yes", true, PromptAnswer::Yes, ClosingDecision::Close, "RCD"},
        {"connected, No", true, PromptAnswer::No, ClosingDecision::KeepRunning, "RC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedPrompt prompt;
        if (c.answer) {
            prompt.Script({*c.answer});
        }
        std::string steps;
        const ClosingSteps closing{[&] { steps += 'R'; },
                                   [&] {
                                       steps += 'C';
                                       return c.connected;
                                   },
                                   [&] { steps += 'D'; }};
        EXPECT_EQ(RunClosingSequence(closing, prompt), c.decision);
        EXPECT_EQ(steps, c.steps);
        // A question is asked only when connected, and it must be exactly
        // ExitWhileConnectedQuestion.
        ASSERT_EQ(prompt.Calls().size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(prompt.Calls()[0], ExitWhileConnectedQuestion());
        }
        // Unused() counts scripted answers left over, so every prepared answer must have been
        // taken.
        EXPECT_EQ(prompt.Unused(), 0u);
    }
}

TEST(ClosingSequence, WithoutARecorder) {
    test::ScriptedPrompt prompt;
    bool disconnected = false;
    // An empty recorder step is accepted, and with no connection the decision is Close without
    // disconnecting.
    const ClosingSteps closing{{}, [] { return false; }, [&] { disconnected = true; }};
    EXPECT_EQ(RunClosingSequence(closing, prompt), ClosingDecision::Close);
    EXPECT_FALSE(disconnected);
}

}  // namespace closing_sequence_test
}  // namespace qav::panel
