// The database window's recorder buttons and the recorder's calls back into the window.
#include "c_data_dlg.h"

#include <QThread>
#include <chrono>
#include <thread>

#include "c_icon_button.h"

namespace qav::database {

// Must run on the window's thread, because widgets may be touched only from their own thread. A
// call from any other thread, such as the recorder's, is queued back to the window's event loop
// and returns. Index 0, 1 and 2 hold the record, pause and stop buttons, in that order.
void CDataDlg::UpdateRecordButtons() {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { UpdateRecordButtons(); }, Qt::QueuedConnection);
        return;
    }
    const RecordButtons b = recorder_->Buttons();
    recordButtons_[0]->setEnabled(b.record);
    recordButtons_[1]->setEnabled(b.pause);
    recordButtons_[2]->setEnabled(b.stop);
}

void CDataDlg::ArmListRefresh() {
    // Queued, so that the timer is started on the thread that owns it even when the recorder calls
    // this from its own thread.
    QMetaObject::invokeMethod(&listRefresh_, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void CDataDlg::ShowNotice(const platform::PromptRequest& box) {
    QMetaObject::invokeMethod(
        this,
        [this, box] {
            // A box still on its way when the recorder ends (the program closes) is no longer news.
            if (recorder_->ThreadRunning() && recorder_->State() != RECORD_EXIT) {
                prompt_.Ask(box);
            }
        },
        Qt::QueuedConnection);
}

void CDataDlg::OnRecord() {
    // The list refresh timer starts only when Record reports success. The buttons are updated in
    // either case.
    if (recorder_->Record()) {
        listRefresh_.start();
    }
    UpdateRecordButtons();
}

void CDataDlg::OnPause() {
    recorder_->Pause();
    UpdateRecordButtons();
}

void CDataDlg::WaitRecorderIdle() {
    // Polls every 50 ms until the recorder is no longer busy and, after an exit request, its
    // thread has stopped.
    services_.runAlive([this] {
        while (recorder_->Busy() || (recorder_->State() == RECORD_EXIT && recorder_->ThreadRunning())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

void CDataDlg::OnStop() {
    recorder_->Stop();
    WaitRecorderIdle();
    UpdateRecordButtons();
    RefreshDbList();
}

bool CDataDlg::StartRecorderThread() {
    // Keeps retrying the start for as long as the operator answers Yes. Any other answer gives
    // false.
    while (!recorder_->StartThread()) {
        if (prompt_.Ask(ThreadRetryQuestion()) != platform::PromptAnswer::Yes) {
            return false;
        }
    }
    return true;
}

void CDataDlg::EndRecorder() {
    recorder_->End();
    WaitRecorderIdle();
}

}  // namespace qav::database
