// The small-screen question.
#include "screen_check.h"

namespace qav::panel {

std::optional<platform::PromptRequest> SmallScreenQuestion(QSize screen) {
    // Both sides must reach the comfortable size: a 1280 x 720 screen is wide enough but too low,
    // so it still gets the question.
    if (screen.width() >= kComfortableScreen.width() && screen.height() >= kComfortableScreen.height()) {
        return std::nullopt;
    }
    // The arguments fill %1 to %4 in order: the screen's width and height, then the comfortable
    // width and height.
    return platform::PromptRequest{
        QStringLiteral("Внимание: текущее разрешение экрана (%1 x %2).\r\n\nДля комфортной работы необходимо "
                       "разрешение (%3 x %4).\r\n\nВы всеравно хотите запустить программу?")
            .arg(screen.width())
            .arg(screen.height())
            .arg(kComfortableScreen.width())
            .arg(kComfortableScreen.height()),
        QStringLiteral("Ошибка"), platform::PromptIcon::Warning, platform::PromptButtons::YesNo};
}

}  // namespace qav::panel
