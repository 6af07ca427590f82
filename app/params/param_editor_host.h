// Opens the parameter editor for the "Параметры КАВ" button and tray entry: at most one at a time (an open
// one is brought forward), online with the connected relay's firmware, or offline after CFirmwareDlg.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "c_sett_dev_dlg.h"
#include "qt_file_chooser.h"

namespace qav::params {

class ParamEditorHost {
public:
    // The connected relay's firmware version, 0 when none is connected.
    using FirmwareSource = std::function<uint32_t()>;

    ParamEditorHost(FirmwareSource firmware, CSettDevDlg::TargetSource target, platform::Prompt& prompt,
                    QWidget* owner);
    ~ParamEditorHost();

    // The password has been checked already.
    void Open();
    // The editor while it is open.
    CSettDevDlg* Editor() const { return editor_.data(); }

private:
    FirmwareSource firmware_;
    CSettDevDlg::TargetSource target_;
    platform::Prompt& prompt_;
    QPointer<QWidget> owner_;
    QtFileChooser files_;
    QPointer<CSettDevDlg> editor_;
};

}  // namespace qav::params
