// CFirmwareDlg, "Версия КАВ-510": with no relay connected, the operator names the firmware version the
// parameter editor opens with.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <optional>

#include "quiet_dialog.h"

namespace qav::params {

class CFirmwareDlg : public panel::CQuietDialog {
    Q_OBJECT
public:
    // The versions from `lowest` to `highest` ("%d", ascending), the highest selected.
    CFirmwareDlg(uint32_t lowest, uint32_t highest, QWidget* parent = nullptr);

    // Runs the dialog modally: the chosen version, or nothing when the list was empty or the operator
    // cancelled ("Отмена", Escape or the close box).
    std::optional<int32_t> Choose();

    QComboBox* Versions() const { return versions_; }

protected:
    // Escape is a way out here: the dialog stands between the operator and the editor.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Confirm();

    QComboBox* versions_;
    std::optional<int32_t> result_;
};

}  // namespace qav::params
