/*
 * The indicator state lives in a LedBlink guarded by mutex_. Setters on any thread lock it, change
 * it and post a repaint through repaint_. The 100 ms QBasicTimer runs on the widget's thread,
 * ticks the blink and repaints only when the shown image changes. SetBlink hands the timer's start
 * and stop to the user-interface thread through OnUiThread, because a Qt timer is driven from its
 * object's thread.
 */
#include "cx_led.h"

#include <QPainter>
#include <QTimerEvent>

namespace qav::controls {

namespace {
constexpr int kTickMs = 100;
}

CXLed::CXLed(QWidget* parent) : QWidget(parent) {}

void CXLed::LoadIcons(const IconImage& on, const IconImage& off) {
    {
        std::lock_guard lock(mutex_);
        on_ = on;
        off_ = off;
        // A new off image puts the state back to 0 (dark).
        if (!off.IsNull()) {
            blink_.SetState(0);
        }
    }
    repaint_.Post();
}

void CXLed::SetIcons(const IconImage& on, const IconImage& off) {
    if (on.IsNull()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        on_ = on;
        if (!off.IsNull()) {
            off_ = off;
            blink_.SetState(0);
        }
    }
    repaint_.Post();
}

void CXLed::SetState(int state) {
    // The repaint is posted only when LedBlink reports that the state changed.
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        changed = blink_.SetState(state);
    }
    if (changed) {
        repaint_.Post();
    }
}

void CXLed::SetBlink(bool on) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        changed = blink_.SetBlink(on);
    }
    // The timer is synced even when the blink flag did not change.
    OnUiThread(this, [this] { SyncTimer(); });
    if (changed) {
        repaint_.Post();
    }
}

int CXLed::State() const {
    std::lock_guard lock(mutex_);
    return blink_.State();
}

bool CXLed::IsBlinking() const {
    std::lock_guard lock(mutex_);
    return blink_.IsBlinking();
}

bool CXLed::ShowsOn() const {
    std::lock_guard lock(mutex_);
    return blink_.ShowsOn();
}

QSize CXLed::sizeHint() const {
    std::lock_guard lock(mutex_);
    return on_.size.expandedTo(off_.size);
}

void CXLed::SyncTimer() {
    if (IsBlinking()) {
        // Restarted so that the first change comes a full period after the rhythm began.
        timer_.start(kTickMs, this);
    } else {
        timer_.stop();
    }
}

void CXLed::timerEvent(QTimerEvent* event) {
    // Timers other than the blink timer go to the base class.
    if (event->timerId() != timer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        changed = blink_.Tick();
    }
    if (changed) {
        // update() is called directly because timerEvent already runs on the widget's thread.
        update();
    }
}

void CXLed::paintEvent(QPaintEvent*) {
    IconImage image;
    {
        std::lock_guard lock(mutex_);
        // The image is copied under the lock so that painting happens without holding it.
        image = blink_.ShowsOn() ? on_ : off_;
    }
    if (image.IsNull()) {
        return;
    }
    QPainter painter(this);
    // Drawn at the top-left corner at the scaled size; nothing else is painted.
    image.icon.paint(&painter, QRect(QPoint(0, 0), (QSizeF(image.size) * imageScale_).toSize()));
}

void CXLed::SetImageScale(qreal scale) {
    imageScale_ = scale;
    update();
}

}  // namespace qav::controls
