/*
 * Paints an image-only button: the background colour fills the whole face, then the pressed or
 * normal image is drawn. The image is scaled by imageScale_, placed by ImageOrigin from the face
 * state, and rendered to a pixmap at the screen's pixel ratio. Enter and leave events keep the
 * hover state, and each setter repaints with update().
 */
#include "c_icon_button.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "qt_color.h"

namespace qav::controls {

namespace {

// Rendered at the screen's density so that vector images stay sharp; the style greys a disabled image.
QPixmap RenderImage(const IconImage& image, QSize size, bool disabled, const QWidget& widget) {
    const qreal dpr = widget.devicePixelRatioF();
    // Physical pixels are the size times the ratio, painted in logical units: 32x32 at a ratio of
    // 1.5 gives a 48x48 pixmap.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        image.icon.paint(&painter, QRect(QPoint(0, 0), size));
    }
    if (!disabled) {
        return pixmap;
    }
    QStyleOption option;
    option.initFrom(&widget);
    return widget.style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
}

}  // namespace

CIconButton::CIconButton(QWidget* parent) : QAbstractButton(parent) {
    // paintEvent fills the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CIconButton::LoadIcons(const IconImage& normal, const IconImage& pressed) {
    normal_ = normal;
    pressed_ = pressed;
    updateGeometry();
    update();
}

void CIconButton::SetBackColor(const QColor& color) {
    if (color == back_) {
        return;
    }
    back_ = color;
    update();
}

void CIconButton::SetBackColor(ColorRef color) {
    SetBackColor(FromColorRef(color));
}

void CIconButton::SetCursorImage(const QCursor& cursor) {
    setCursor(cursor);
}

void CIconButton::SetTooltip(const QString& text, bool active) {
    setToolTip(active ? text : QString());
}

FaceState CIconButton::Face() const {
    // Hover counts only while the button is not held down.
    return {isDown(), hover_ && !isDown(), !isEnabled()};
}

QSize CIconButton::sizeHint() const {
    // The larger of the two sizes in each dimension, plus 2 px on each side: 20x20 and 24x18 give
    // 24x20, so the hint is 28x24.
    return normal_.size.expandedTo(pressed_.size) + QSize(4, 4);
}

void CIconButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CIconButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), back_);

    const FaceState face = Face();
    // Falls back to the normal image when no pressed image is loaded.
    const IconImage& image = face.pressed && !pressed_.IsNull() ? pressed_ : normal_;
    if (image.IsNull()) {
        return;
    }
    // The scaled size is rounded to whole pixels by toSize.
    const QSize size = (QSizeF(image.size) * imageScale_).toSize();
    const FacePoint origin = ImageOrigin(face, width(), height(), size.width(), size.height());
    painter.drawPixmap(origin.x, origin.y, RenderImage(image, size, face.disabled, *this));
}

void CIconButton::SetImageScale(qreal scale) {
    imageScale_ = scale;
    update();
}

}  // namespace qav::controls
