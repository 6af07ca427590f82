// The main panel's groups and controls, created in a content widget of fixed design size (a window smaller
// than that scrolls it), and handed out by role.
#pragma once

#include <QFont>
#include <QHash>
#include <QRect>
#include <QSize>
#include <vector>

#include "dialog_units.h"
#include "panel_controls.h"

class QWidget;

namespace qav::panel {

class PanelLayout {
public:
    // Creates every group, caption and control in `content`, which owns them, and fixes the content's size
    // to the design size in its font's dialog units. The start, stop and alarm-reset buttons start hidden
    // with the motor picture shown; "База данных" and "Журнал аварий КАВ" start disabled.
    explicit PanelLayout(QWidget& content);

    const PanelControls& Controls() const { return controls_; }
    QWidget& Content() const { return content_; }
    DialogBase Base() const { return base_; }
    // 679 x 430 dialog units in pixels.
    QSize DesignSize() const;
    // The control numbered `id` in the layout, null for an unknown number.
    QWidget* Control(int id) const { return byId_.value(id); }

    // Draws the panel at `scale` times its design size: positions, fonts, images and the alarm list's columns
    // together. The fonts and columns in place at the first call count as the design ones.
    void SetScale(double scale);
    double Scale() const { return scale_; }

private:
    struct Placed {
        QWidget* widget;
        QRect pixels;  // at the design size, in its parent
    };

    void Create();
    void Bind();
    void TakeDesignLooks();

    QWidget& content_;
    DialogBase base_;
    QHash<int, QWidget*> byId_;
    PanelControls controls_;
    std::vector<Placed> placed_;
    QHash<QWidget*, QFont> designFonts_;
    std::vector<int> designColumns_;
    double scale_ = 1.0;
};

}  // namespace qav::panel
