/*
 * A frame that fills its contents rectangle with one colour, then lets QFrame draw the sunken edge
 * over it. SetColor repaints only on a real change, and a double click only emits doubleClicked.
 */
#include "c_color_rect.h"

#include <QPainter>

namespace qav::database {

CColorRect::CColorRect(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void CColorRect::SetColor(QColor color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    update();
}

void CColorRect::paintEvent(QPaintEvent* event) {
    QPainter(this).fillRect(contentsRect(), color_);
    QFrame::paintEvent(event);
}

void CColorRect::mouseDoubleClickEvent(QMouseEvent*) {
    emit doubleClicked();
}

}  // namespace qav::database
