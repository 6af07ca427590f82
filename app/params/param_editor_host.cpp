/*
 * Keeps at most one parameter editor and opens it online with the connected firmware, or offline
 * with a version chosen in CFirmwareDlg.
 */
#include "param_editor_host.h"

#include "QAV508DLL.h"
#include "c_firmware_dlg.h"

namespace qav::params {

ParamEditorHost::ParamEditorHost(FirmwareSource firmware, CSettDevDlg::TargetSource target,
                                 platform::Prompt& prompt, QWidget* owner)
    : firmware_(std::move(firmware)),
      target_(std::move(target)),
      prompt_(prompt),
      owner_(owner),
      files_(owner) {}

ParamEditorHost::~ParamEditorHost() {
    // The editor has no Qt owner, so the host deletes it here. When the editor has already closed,
    // the QPointer is null and the delete does nothing.
    delete editor_.data();
}

void ParamEditorHost::Open() {
    if (editor_ != nullptr) {
        editor_->showNormal();
        editor_->raise();
        editor_->activateWindow();
        return;
    }
    const uint32_t connected = firmware_();
    int32_t version = static_cast<int32_t>(connected);
    // A firmware of 0 means no relay is connected. The version then comes from the chooser, and a
    // cancel opens nothing.
    if (connected == 0) {
        CFirmwareDlg choice(dll_nVerMinor, dll_nVerMajor, owner_);
        const auto chosen = choice.Choose();
        if (!chosen) {
            return;
        }
        version = *chosen;
    }
    // A window of its own (no owner), so that the main panel stays usable beside it.
    editor_ = new CSettDevDlg(version, connected != 0, target_, prompt_, files_);
    // On close the editor deletes itself and editor_ becomes null, so the next Open builds a new
    // one.
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    editor_->show();
}

}  // namespace qav::params
