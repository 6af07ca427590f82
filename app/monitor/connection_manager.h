// The Connect/Disconnect button: opens the configured link, identifies the relay, starts the poller and
// switches the panel to its connected state; pressed again, or after any failure, returns it to idle.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "connection_state.h"
#include "link_recovery.h"
#include "long_call.h"
#include "measure_array.h"
#include "poller.h"
#include "prompt.h"
#include "relay_link.h"

namespace qav::monitor {

// The main window as connecting sees it.
class ConnectionView {
public:
    virtual ~ConnectionView() = default;
    virtual void SetConnectCaption(const QString& caption) = 0;
    virtual void SetLinkStatus(const QString& text) = 0;
    // START, STOP and the alarm reset hidden, the picture that stands in their place shown.
    virtual void HideCommandButtons() = 0;
    virtual void SetSettingsEnabled(bool enabled) = 0;
    virtual void SetJournalEnabled(bool enabled) = 0;
    virtual void ResetHeatingChart() = 0;
    virtual void EnableHeatingScroll(bool enabled) = 0;
    virtual void ResetPanel() = 0;
    virtual void UpdateCaption(bool connected) = 0;
    virtual void ShowIdleActivity() = 0;
    // After an unrecoverable failure.
    virtual void CloseProgram() = 0;
};

class ConnectionManager {
public:
    using SettingsSource = std::function<ConnectionSettings()>;
    // Runs the password check for connecting; false abandons the press.
    using PasswordCheck = std::function<bool()>;

    ConnectionManager(ConnectionView& view, platform::Prompt& prompt, Poller& poller, MeasureArray& measures,
                      ConnectionState& state, SettingsSource settings, PasswordCheck password,
                      LongCall longCall = {});

    // The button.
    void Press();
    // Reads identity and firmware, up to five times.
    int Identify(const ConnectionSettings& settings);
    // Disconnects when connected (program shutdown).
    void Shutdown();
    // Told when a relay was identified on a newly opened link (before polling starts) and when the
    // connection ends (after polling stopped); the event archive listens.
    struct Observer {
        std::function<void(const ConnectionSettings& settings, uint32_t firmware)> connected;
        std::function<void()> disconnected;
    };
    void SetObserver(Observer observer) { observer_ = std::move(observer); }
    // The settings of the link that is open, or was open last.
    const ConnectionSettings& LinkSettings() const { return linkSettings_; }
    // The watchdog declared the link lost while connected: it is reopened in the background, with growing
    // pauses, and polling resumes with the same settings. No message is shown while it retries.
    void LinkLost();

private:
    bool OpenLink(const ConnectionSettings& settings);
    bool Reopen();
    void ArmWatchdog();
    bool StartPoller(const ConnectionSettings& settings);
    void Connected();
    void Disconnect(const ConnectionSettings& settings);
    void Finish();
    void ShowError(const QString& text);

    ConnectionView& view_;
    platform::Prompt& prompt_;
    Poller& poller_;
    MeasureArray& measures_;
    ConnectionState& state_;
    SettingsSource settings_;
    PasswordCheck password_;
    LongCall longCall_;
    ConnectionSettings linkSettings_;  // those of the link that is open
    LinkRecovery recovery_;
    Observer observer_;
};

}  // namespace qav::monitor
