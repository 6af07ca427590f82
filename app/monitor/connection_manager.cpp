#include "connection_manager.h"

#include "QAV508DLL.h"

namespace qav::monitor {

using platform::PromptButtons;
using platform::PromptIcon;

ConnectionManager::ConnectionManager(ConnectionView& view, platform::Prompt& prompt, Poller& poller,
                                     MeasureArray& measures, ConnectionState& state, SettingsSource settings,
                                     PasswordCheck password, LongCall longCall)
    : view_(view),
      prompt_(prompt),
      poller_(poller),
      measures_(measures),
      state_(state),
      settings_(std::move(settings)),
      password_(std::move(password)),
      longCall_(std::move(longCall)),
      recovery_(state.recovery) {}

void ConnectionManager::Press() {
    DLL_SetUserFlag(0);
    if (state_.connected.load()) {
        Disconnect(linkSettings_);
        Finish();
        return;
    }
    if (!password_()) {
        return;
    }
    const ConnectionSettings settings = settings_();
    state_.connectedSeconds.store(0);
    linkSettings_ = settings;

    if (!OpenLink(settings)) {
        Disconnect(settings);
        Finish();
        return;
    }
    const int identified = RunLong(longCall_, [&] { return Identify(settings); });
    if (identified != kIdentifiedRelay) {
        ShowError(IdentifyFailureText(identified));
        Disconnect(settings);
        Finish();
        return;
    }
    ArmWatchdog();
    state_.lost.store(false);
    state_.connected.store(true);
    view_.SetConnectCaption(QStringLiteral("Отключиться"));
    view_.SetLinkStatus(QStringLiteral("Подключен"));
    // The panel is reset before the poller starts, so that its first pass (the only one for many seconds
    // that reads the settings blocks) is not wiped afterwards.
    view_.ResetHeatingChart();
    view_.SetSettingsEnabled(false);
    view_.SetJournalEnabled(true);
    view_.EnableHeatingScroll(true);
    view_.ResetPanel();
    view_.UpdateCaption(true);
    if (observer_.connected) {
        observer_.connected(settings, state_.firmwareVersion.load());
    }
    if (!StartPoller(settings)) {
        return;
    }
    Finish();
}

bool ConnectionManager::OpenLink(const ConnectionSettings& settings) {
    const QString failure = OpenRelayLink(settings, longCall_);
    if (!failure.isEmpty()) {
        ShowError(failure);
        return false;
    }
    return true;
}

void ConnectionManager::LinkLost() {
    if (!state_.connected.load()) {
        return;
    }
    // The relay answered the reopened link: the watchdog starts again, so that a link that dies once more
    // before the display saw a good read is declared lost, and recovered, again.
    recovery_.Start([this] { return Reopen(); },
                    [this] {
                        ArmWatchdog();
                        poller_.Start(static_cast<uint8_t>(linkSettings_.deviceAddress));
                    });
}

void ConnectionManager::ArmWatchdog() {
    // What the last reads of an earlier link found must not count against this one before it is read.
    state_.link.closed.store(false);
    state_.watchdog.store(5);
}

bool ConnectionManager::Reopen() {
    // A peer that closed the connection or a port that vanished leaves nothing to read from: start afresh.
    poller_.RequestStop();
    CloseRelayLink(linkSettings_);
    poller_.Join();
    // The operator's disconnect closes the link to cut an attempt short; a link opened after that close must
    // not be identified (a silent relay would keep the disconnect waiting out every read). The disconnect
    // closes it once this attempt has ended.
    if (recovery_.Cancelled() || !OpenRelayLink(linkSettings_).isEmpty() || recovery_.Cancelled()) {
        return false;
    }
    return Identify(linkSettings_) == kIdentifiedRelay;
}

int ConnectionManager::Identify(const ConnectionSettings& settings) {
    state_.deviceIdentity.store(0);
    state_.firmwareVersion.store(0);
    state_.link.rate.store(0.0f);
    const RelayIdentity found = IdentifyRelay(settings);
    state_.deviceIdentity.store(found.identity);
    state_.firmwareVersion.store(found.firmware);
    return found.result;
}

bool ConnectionManager::StartPoller(const ConnectionSettings& settings) {
    const auto address = static_cast<uint8_t>(settings.deviceAddress);
    if (poller_.Start(address) || poller_.Start(address)) {
        return true;
    }
    prompt_.Ask({QStringLiteral("Необратимое исключение. Программа будет закрыта."), QStringLiteral("Ошибка"),
                 PromptIcon::Warning, PromptButtons::Ok, 0, true});
    state_.connected.store(false);
    view_.CloseProgram();
    return false;
}

void ConnectionManager::Disconnect(const ConnectionSettings& settings) {
    state_.connected.store(false);
    recovery_.Stop([&] { CloseRelayLink(settings); });
    state_.lost.store(false);
    view_.SetConnectCaption(QStringLiteral("Подключиться"));
    view_.SetLinkStatus(QStringLiteral("Отключен"));
    poller_.RequestStop();
    CloseRelayLink(settings);
    // Closing the link cuts the poller's read short, so it ends at once; once it has, nothing it decoded
    // late can reach the measures or the panel after they are cleared below.
    poller_.Join();
    if (observer_.disconnected) {
        observer_.disconnected();
    }
    measures_.ClearMeasures();
    view_.HideCommandButtons();
    view_.SetSettingsEnabled(true);
    view_.SetJournalEnabled(false);
    view_.EnableHeatingScroll(false);
    view_.ResetPanel();
    view_.UpdateCaption(false);
}

void ConnectionManager::Finish() {
    state_.activityIcon.store(0);
    view_.ShowIdleActivity();
}

void ConnectionManager::Shutdown() {
    if (state_.connected.load()) {
        Disconnect(linkSettings_);
    }
}

void ConnectionManager::ShowError(const QString& text) {
    prompt_.Ask({text, QStringLiteral("Ошибка"), PromptIcon::Error, PromptButtons::Ok, 0, true});
}

}  // namespace qav::monitor
