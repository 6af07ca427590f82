// CEventLogDlg, the window "Журнал событий": the event archive, newest first, filtered by kind, by a range of
// days and by a text; it follows the archive while open and exports what it shows as HTML or CSV (UTF-8).
#pragma once

#include <QTimer>
#include <filesystem>

#include "event_store.h"
#include "event_view.h"
#include "file_chooser.h"
#include "prompt.h"
#include "quiet_dialog.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace qav::archive {

class CEventLogDlg : public panel::CQuietDialog {
    Q_OBJECT
public:
    CEventLogDlg(std::filesystem::path archiveFile, platform::Prompt& prompt, platform::FileChooser& files,
                 QWidget* parent = nullptr);

    // The filter as the controls set it.
    EventFilter Filter() const;
    void SetFilter(const EventFilter& filter);
    // Queries the archive again; the table changes only when the events do. The timer calls it.
    void Refresh();
    const std::vector<EventRecord>& Shown() const { return shown_; }
    QTableWidget* Table() const { return table_; }
    QLabel* Status() const { return status_; }

    // "Экспорт HTML..." and "Экспорт CSV...": the rows shown, to a file the operator chooses.
    void ExportHtml();
    void ExportCsv();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Fill();
    void Export(const platform::FileRequest& request, const QByteArray& content);

    std::filesystem::path file_;
    platform::Prompt& prompt_;
    platform::FileChooser& files_;
    EventStore store_;
    std::vector<EventRecord> shown_;
    QComboBox* kind_;
    QDateEdit* from_;
    QDateEdit* to_;
    QLineEdit* text_;
    QTableWidget* table_;
    QLabel* status_;
    QTimer timer_;
};

}  // namespace qav::archive
