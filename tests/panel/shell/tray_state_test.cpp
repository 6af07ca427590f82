// The tray icon's image and tip, tick by tick.
#include "tray_state.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qav::panel {

// gtest uses this overload to print a TrayView in failure messages, showing the image as its
// integer and the tip text.
void PrintTo(const TrayView& v, std::ostream* out) {
    *out << "{image " << static_cast<int>(v.image) << ", \"" << v.tip.toStdString() << "\"}";
}

namespace {

const QString kImpossibleTip = QStringLiteral("Запись базы данных невозможна");
const QString kPausedTip = QStringLiteral("Запись базы данных приостановлена");
const QString kOnTip = QStringLiteral("Запись базы данных включена");
const QString kOffTip = QStringLiteral("Запись базы данных отключена");

// Only the no-thread inputs have a false first field. kNoThreadFlagsLeft checks that the other
// flags are ignored while the thread is absent.
constexpr RecorderActivity kNoThread{false, false, false};
constexpr RecorderActivity kNoThreadFlagsLeft{false, true, true};
constexpr RecorderActivity kIdle{true, false, false};
constexpr RecorderActivity kRecording{true, false, true};
constexpr RecorderActivity kPaused{true, true, false};
constexpr RecorderActivity kPausedWhileOn{true, true, true};
constexpr RecorderActivity kFailing{true, false, true, true};
constexpr RecorderActivity kPausedWhileFailing{true, true, true, true};
constexpr RecorderActivity kIdleAfterFailing{true, false, false, true};

struct Tick {
    RecorderActivity recorder;
    TrayView view;
};

// One TrayState runs through every tick in order, so the blink phase carries from tick to tick.
// SCOPED_TRACE gives each tick's index in a failure.
void ExpectTicks(std::initializer_list<Tick> ticks) {
    TrayState state;
    int n = 0;
    for (const Tick& t : ticks) {
        SCOPED_TRACE(n++);
        EXPECT_EQ(state.Tick(t.recorder), t.view);
    }
}

TEST(TrayState, InitialTip) {
    EXPECT_EQ(InitialTrayTip(), QStringLiteral("База данных КАВ-510"));
}

TEST(TrayState, NoRecorderThread) {
    // Without the thread, the view is always the warning image with the "невозможна" tip, whatever
    // the other flags say.
    ExpectTicks({{kNoThread, {TrayImage::Warning, kImpossibleTip}},
                 {kNoThread, {TrayImage::Warning, kImpossibleTip}},
                 {kNoThreadFlagsLeft, {TrayImage::Warning, kImpossibleTip}}});
}

TEST(TrayState, RecordingBlinksWithTheNormalImage) {
    // Recording alternates Normal and Recording, starting with Normal on the first tick.
    ExpectTicks({{kRecording, {TrayImage::Normal, kOnTip}},
                 {kRecording, {TrayImage::Recording, kOnTip}},
                 {kRecording, {TrayImage::Normal, kOnTip}},
                 {kRecording, {TrayImage::Recording, kOnTip}}});
}

TEST(TrayState, PauseBlinksWithTheWarningImageAndComesFirst) {
    // Pause wins over recording for the tip and blinks Normal, then Warning.
    ExpectTicks({{kPausedWhileOn, {TrayImage::Normal, kPausedTip}},
                 {kPaused, {TrayImage::Warning, kPausedTip}},
                 {kPausedWhileOn, {TrayImage::Normal, kPausedTip}}});
}

// Recording on while the day's file cannot be written: nothing is recorded, so the tray does not say it is.
TEST(TrayState, ADayThatCannotBeWrittenShowsTheWarningSteadily) {
    // Trace: tick 0 is Normal. Ticks 1 and 2 stay Warning while failing. Tick 3 takes the paused
    // tip, tick 4 the off tip. Tick 5 shows Recording because the phase kept moving through the
    // failing ticks.
    ExpectTicks({{kRecording, {TrayImage::Normal, kOnTip}},
                 {kFailing, {TrayImage::Warning, kImpossibleTip}},
                 {kFailing, {TrayImage::Warning, kImpossibleTip}},
                 {kPausedWhileFailing, {TrayImage::Warning, kPausedTip}},
                 {kIdleAfterFailing, {TrayImage::Normal, kOffTip}},
                 {kRecording, {TrayImage::Recording, kOnTip}}});
}

// The phase moves on every tick while the thread runs, also when idle; it stands still without the thread.
TEST(TrayState, PhaseAcrossStates) {
    // Trace of the phase: tick 0 is 0 and tick 1 is 1 (Recording). Tick 2 has no thread and holds
    // it. Tick 3 is 2 (Normal) and tick 4 is 3. Tick 5 is 4, so paused shows Normal. Tick 6 holds,
    // and tick 7 is 5, so paused shows Warning.
    ExpectTicks({{kIdle, {TrayImage::Normal, kOffTip}},
                 {kRecording, {TrayImage::Recording, kOnTip}},
                 {kNoThread, {TrayImage::Warning, kImpossibleTip}},
                 {kRecording, {TrayImage::Normal, kOnTip}},
                 {kIdle, {TrayImage::Normal, kOffTip}},
                 {kPaused, {TrayImage::Normal, kPausedTip}},
                 {kNoThread, {TrayImage::Warning, kImpossibleTip}},
                 {kPaused, {TrayImage::Warning, kPausedTip}}});
}

}  // namespace
}  // namespace qav::panel
