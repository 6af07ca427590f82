// CFindDeviceDlg: "Поиск КАВ-510...", the device search with its list of found relays; hands the chosen one
// back to the settings dialog.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QMap>
#include <atomic>
#include <optional>
#include <thread>

#include "device_search.h"
#include "prompt.h"
#include "quiet_dialog.h"
#include "search_progress.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace qav::controls {
class CXListCtrl;
}

namespace qav::settings {

// The colours a dialog of the settings previews: background, texts, edit and list texts.
struct DialogColors {
    QColor back;
    QColor text;
    QColor param;
};

// Gives a widget and its children the dialog's colours.
void ApplyDialogColors(QWidget& widget, const DialogColors& colors);

class CFindDeviceDlg : public panel::CQuietDialog {
    Q_OBJECT
public:
    // `options` say which ports and addresses are searched (the search's events are the dialog's own).
    CFindDeviceDlg(platform::Prompt& prompt, SearchOptions options, const DialogColors& colors,
                   QWidget* parent = nullptr);
    ~CFindDeviceDlg() override;

    // The chosen row's port, settings, time-out and address (after "Подключиться к этому устройству").
    SearchResult Result() const { return result_; }
    bool Searching() const { return running_.load() || worker_.joinable(); }

    QPushButton* StartButton() const { return start_; }
    QPushButton* ConnectButton() const { return connect_; }
    QPushButton* CancelButton() const { return cancel_; }
    controls::CXListCtrl* List() const { return list_; }
    QPlainTextEdit* Status() const { return status_; }
    // Where the search is: each port's line setting and address, a bar over the whole search, the time left.
    QLabel* Position() const { return position_; }
    QProgressBar* Bar() const { return bar_; }
    QLabel* TimeLeft() const { return timeLeft_; }

    // The close box during a search stops it and closes once the search has ended.
    void reject() override;

signals:
    void searchFinished();

private:
    void StartOrStop();
    void Start();
    void Finished();
    void ShowStatus(const QString& text);
    void PortStatus(std::size_t port, const QString& text);
    void PortNotice(std::size_t port, const QString& text);
    void PortProgress(std::size_t port, const SearchPosition& position);
    void RowChosen();

    platform::Prompt& prompt_;
    SearchOptions options_;
    QPlainTextEdit* status_;
    QLabel* position_;
    QProgressBar* bar_;
    QLabel* timeLeft_;
    QPushButton* start_;
    controls::CXListCtrl* list_;
    QPushButton* connect_;
    QPushButton* cancel_;
    SearchResult result_ = NoRowResult();
    QMap<std::size_t, QString> portStatus_;
    // The ports passed over, said again in the final status.
    QMap<std::size_t, QString> notices_;
    std::optional<SearchProgress> progress_;
    QElapsedTimer clock_;
    std::atomic<bool> running_{false};
    std::thread worker_;
    bool closeWhenFinished_ = false;
};

}  // namespace qav::settings
