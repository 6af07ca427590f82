/*
 * A modeless information box with no close button; its owner shows it with ShowNow and closes it
 * itself when the work is done.
 */
#include "c_wait_box.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

namespace qav::params {

CWaitBox::CWaitBox(const QString& caption, const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Without a close button only the code can close the box.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setModal(false);
    auto* layout = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    layout->addWidget(icon);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("waitText"));
    layout->addWidget(label, 1);
}

void CWaitBox::ShowNow() {
    show();
    repaint();
    // Pending paint events are handled before the caller blocks, while clicks and keys are left
    // queued.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace qav::params
