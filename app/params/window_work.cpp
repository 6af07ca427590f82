#include "window_work.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <thread>

namespace qav::params {

namespace {

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

// Holds back the input of one window and its close while installed on the application.
class InputHold : public QObject {
public:
    explicit InputHold(QWidget* window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputHold() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsInput(event->type()) || !watched->isWidgetType() || window_.isNull()) {
            return false;
        }
        if (static_cast<QWidget*>(watched)->window() != window_) {
            return false;
        }
        event->ignore();  // a close held back stays refused
        return true;
    }

private:
    QPointer<QWidget> window_;
};

}  // namespace

void RunBlockingOnlyWindow(QWidget* window, const std::function<void()>& work) {
    const InputHold hold(window);
    QEventLoop loop;
    std::atomic<bool> done{false};
    // The quit is posted, so it takes effect even when the work ends before the loop has started.
    std::thread worker([&] {
        work();
        done.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The program may have been told to end meanwhile, which ends every loop at once: the work may still be
    // asking a question, so events are served until it is done.
    while (!done.load()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // the end of the work posts one
    }
    worker.join();
}

}  // namespace qav::params
