// The panel's relay on the plant's broker, when the profile's section [mqtt] names a host: every display tick
// the panel's values go out as qav510 watch sends them, and the window's caption says how the publishing
// goes.
#pragma once

#include <QObject>
#include <memory>

#include "event_archive.h"
#include "main_panel_dlg.h"
#include "prompt.h"
#include "shared_settings.h"

namespace qav::panel {

// Nothing when the profile has no host; the returned object keeps the publishing going while it lives. A
// problem with the settings (a password file that cannot be read) is shown in the caption and nothing is
// published. With the panel's `archive`, every event handed to it goes out on the relay's event topic too,
// the alarms raised and cleared among them (in place of those of the alarm list); the archive must outlive
// the returned object.
std::unique_ptr<QObject> StartPanelPublishing(CCPL_QAV508Dlg& panel, settings::SharedSettings& settings,
                                              archive::EventArchive* archive = nullptr);

}  // namespace qav::panel
