// The small modeless box shown while the clock is set or the relay restarts: an icon and one line of text.
#pragma once

#include <QDialog>

namespace qav::params {

class CWaitBox : public QDialog {
    Q_OBJECT
public:
    CWaitBox(const QString& caption, const QString& text, QWidget* parent);
    // Shows it and paints it at once.
    void ShowNow();
};

}  // namespace qav::params
