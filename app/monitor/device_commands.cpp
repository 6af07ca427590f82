/*
 * Sends the start, stop and alarm-reset commands by writing them to the command register through
 * MODBUS_Write06, run as a long call, and only while connected and the poller runs. A write that
 * succeeds is recorded in the event archive under a short name; a failed write shows a warning.
 * When a command cannot be sent at all, its buttons are hidden.
 */
#include "device_commands.h"

#include "QAV508DLL.h"
#include "event_hook.h"

namespace qav::monitor {

DeviceCommands::DeviceCommands(CommandView& view, platform::Prompt& prompt, const ConnectionState& state,
                               const Poller& poller, std::function<Target()> target, LongCall longCall)
    : view_(view),
      prompt_(prompt),
      state_(state),
      poller_(poller),
      target_(std::move(target)),
      longCall_(std::move(longCall)) {}

void DeviceCommands::Start() {
    // Send is false only when not connected or the poller is not running; a write that failed
    // still returns true, so the buttons stay.
    if (!Send(kCommandStart)) {
        view_.HideMotorButtons();
    }
}

void DeviceCommands::Stop() {
    if (!Send(kCommandStop)) {
        view_.HideMotorButtons();
    }
}

void DeviceCommands::ResetAlarms() {
    if (!Send(kCommandResetAlarms)) {
        view_.HideAlarmResetButton();
    }
}

// Any command other than the three named here is recorded as "restart".
QString CommandName(int32_t command) {
    switch (command) {
        case kCommandStart:
            return QStringLiteral("start");
        case kCommandStop:
            return QStringLiteral("stop");
        case kCommandResetAlarms:
            return QStringLiteral("reset");
        default:
            return QStringLiteral("restart");
    }
}

bool DeviceCommands::Send(int32_t command) {
    if (!state_.connected.load() || !poller_.IsRunning()) {
        return false;
    }
    // The address and retry count are taken anew for each command.
    const Target target = target_();
    const int32_t written = RunLong(longCall_, [&] {
        return MODBUS_Write06(target.deviceAddress, kCommandRegister, &command, target.retries);
    });
    // Only a result of 1 counts as written; any other result shows the warning and records
    // nothing.
    if (written == 1) {
        archive::RecordEvent(archive::CommandEvent({}, CommandName(command)));
    } else {
        prompt_.Ask(
            {QStringLiteral("Ошибка записи параметра.\r\nВозможные причины: произошла ошибка во время "
                            "записи \r\nили устройство не поддерживает данную функцию"),
             QStringLiteral("Ошибка"), platform::PromptIcon::Warning, platform::PromptButtons::Ok, 0, true});
    }
    return true;
}

}  // namespace qav::monitor
