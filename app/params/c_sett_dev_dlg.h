// CSettDevDlg, "Параметры КАВ-510": the relay's 97 parameters in the property grid; read all, write all or
// the changed ones, factory values, settings files, the relay's clock and restart. Online (a relay connected)
// it reads everything once it is shown; offline the relay buttons are disabled. Every long operation runs off
// the user-interface thread: the main panel stays fully live (its STOP acts at once, its command going to the
// relay between the editor's requests); only this window's input waits until the operation ends.
#pragma once

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <memory>

#include "c_param_grid.h"
#include "file_chooser.h"
#include "parameter_set.h"
#include "prompt.h"
#include "quiet_dialog.h"
#include "relay_parameters.h"

namespace qav::params {

class CSettDevDlg : public panel::CQuietDialog {
    Q_OBJECT
public:
    using TargetSource = std::function<RelayTarget()>;

    // `target` gives the relay's address and retries at the moment of each operation.
    CSettDevDlg(int32_t firmware, bool online, TargetSource target, platform::Prompt& prompt,
                platform::FileChooser& files, QWidget* parent = nullptr);
    ~CSettDevDlg() override;

    ParameterSet& Parameters() { return *set_; }
    CParamGrid* Grid() const { return grid_; }
    QProgressBar* ProgressBar() const { return progress_; }

    // The buttons' actions.
    void ReadAll();
    void WriteAll();
    void FactoryReset();
    void SaveFile();
    void LoadFile();
    void SyncClock();
    void Restart();

protected:
    void showEvent(QShowEvent* event) override;
    // Asks when changes are unsaved; a "no" keeps the editor open.
    void closeEvent(QCloseEvent* event) override;

private:
    void RunLong(const std::function<void()>& work);
    void Pause(std::chrono::milliseconds length);
    void Done(const QString& text);
    Progress ProgressSetter();

    std::unique_ptr<ParameterSet> set_;
    bool online_;
    TargetSource target_;
    platform::Prompt& prompt_;
    platform::FileChooser& files_;
    CParamGrid* grid_;
    QProgressBar* progress_;
    QCheckBox* onlyChanged_;
    bool firstShow_ = true;
};

}  // namespace qav::params
