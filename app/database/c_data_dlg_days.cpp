// The database window's list of recorded days: listing, loading and deleting them.
#include "c_data_dlg.h"

#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include "c_graph_mix.h"
#include "damaged_days.h"
#include "data_dlg_parts.h"
#include "db_file.h"

namespace qav::database {

QString CDataDlg::SelectedName() const {
    const QList<QTableWidgetItem*> selected = fileList_->selectedItems();
    if (selected.isEmpty()) {
        return {};
    }
    return fileList_->item(selected.front()->row(), 0)->text();
}

void CDataDlg::UpdateFileButtons() {
    const bool any = !fileList_->selectedItems().isEmpty();
    export_->setEnabled(any);
    delete_->setEnabled(any);
}

void CDataDlg::RefreshDbList() {
    fileList_->setRowCount(0);
    const DbFolderScan scan = ScanDbFolder(folder_);
    int number = 0;
    for (const DbListEntry& e : scan.entries) {
        AddDataRow(fileList_, fileList_->rowCount(), {e.name, e.date, e.time}, number++);
    }
    // Damaged files are listed after the days and asked about only while the window is looked at: a
    // question at start-up would hold up the panel before it connects and records.
    for (const DbListProblem& problem : scan.problems) {
        AddDataRow(fileList_, fileList_->rowCount(), {problem.name, DamagedDayState(problem.verdict), {}},
                   number++);
    }
    problems_ = scan.problems;
    if (const auto untold = damaged_.TakeUntold(problems_); !untold.empty()) {
        // Queued, so that whoever listens hears it also when the list is made in the constructor.
        QMetaObject::invokeMethod(
            this, [this, text = DamagedDaysNotice(untold)] { emit damagedDaysFound(text); },
            Qt::QueuedConnection);
    }
    if (isVisible()) {
        QMetaObject::invokeMethod(this, &CDataDlg::AskAboutDamagedDays, Qt::QueuedConnection);
    }
    UpdateFileButtons();
}

void CDataDlg::AskAboutDamagedDays() {
    const std::vector<DbListProblem> unasked = damaged_.TakeUnasked(problems_);
    if (unasked.empty() || prompt_.Ask(DamagedDaysQuestion(unasked)) != platform::PromptAnswer::Yes) {
        return;
    }
    for (const DbListProblem& problem : unasked) {
        if (!RemoveDay(problem.name)) {
            prompt_.Ask(DeleteFailedBox(problem.name));
        }
    }
    RefreshDbList();
}

void CDataDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // After the window is on the screen, so that the question has the list beside it.
    QMetaObject::invokeMethod(this, &CDataDlg::AskAboutDamagedDays, Qt::QueuedConnection);
}

void CDataDlg::LoadDbFile(int row) {
    if (row < 0 || row >= fileList_->rowCount()) {
        return;
    }
    const QString name = fileList_->item(row, 0)->text();
    setWindowTitle(DataDlgCaption());
    DbLoad load = ReadDbFile(folder_ / name.toStdString());
    if (!load.opened) {
        return;
    }
    if (load.verdict != DB_VALID) {
        prompt_.Ask(DamagedLoadBox(name));
        return;
    }
    records_ = std::move(load.records);
    loadedName_ = name;
    FillAlarmHistory();
    RescaleChannels({true, true, true, true, true});
    ReplotChart();
    chart_->SetCaption(QStringLiteral("Файл: ") + name);
    chart_->RefreshChart();
}

void CDataDlg::ReloadDay() {
    DbLoad load = ReadDbFile(folder_ / loadedName_.toStdString());
    if (!load.opened || load.verdict != DB_VALID) {
        return;  // read again at the next refresh
    }
    records_ = std::move(load.records);
    FillAlarmHistory();
    std::array<bool, kChartChannels> automatic{};
    for (std::size_t k = 0; k < automatic.size(); ++k) {
        automatic[k] = !operatorSet_[k];
    }
    database::RescaleChannels(records_, Rows(), automatic, scales_);
    ShowMaxima();
    GiveChartScales();
    ReplotChart();
    chart_->RefreshChart();
}

void CDataDlg::FollowRecordedDay() {
    const QString recording = recorder_->OpenFileName();
    if (!isVisible() || recording.isEmpty() || (recorder_->State() & RECORD_ON) == 0) {
        return;
    }
    if (fileList_->findItems(recording, Qt::MatchExactly).isEmpty()) {
        RefreshDbList();
    }
    if (loadedName_ == recording) {
        ReloadDay();
    }
}

bool CDataDlg::RemoveDay(const QString& name) {
    // The day being recorded stays, as its open file would on other systems: the records still to come would
    // go to a file no longer in the folder.
    if (name == recorder_->OpenFileName()) {
        return false;
    }
    std::error_code error;
    return std::filesystem::remove(folder_ / name.toStdString(), error);
}

void CDataDlg::DeleteSelected() {
    const QList<QTableWidgetItem*> selected = fileList_->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const int row = selected.front()->row();
    const DbListEntry entry{fileList_->item(row, 0)->text(), fileList_->item(row, 1)->text(), {}};
    if (prompt_.Ask(DeleteQuestion(entry)) != platform::PromptAnswer::Yes) {
        return;
    }
    if (RemoveDay(entry.name)) {
        fileList_->removeRow(row);
    } else {
        prompt_.Ask(DeleteFailedBox(entry.name));
    }
    UpdateFileButtons();
}

void CDataDlg::DeleteAll() {
    if (prompt_.Ask(DeleteAllQuestion()) != platform::PromptAnswer::Yes) {
        return;
    }
    for (int row = fileList_->rowCount() - 1; row >= 0; --row) {
        const QString name = fileList_->item(row, 0)->text();
        if (RemoveDay(name)) {
            fileList_->removeRow(row);
        } else {
            prompt_.Ask(DeleteFailedBox(name));
        }
    }
    UpdateFileButtons();
}

void CDataDlg::FileListMenu(const QPoint& at) {
    if (SelectedName().isEmpty()) {
        return;
    }
    QMenu menu(this);
    menu.addAction(QStringLiteral("Обновить"), this, &CDataDlg::RefreshDbList);
    menu.addAction(QStringLiteral("Удалить"), this, &CDataDlg::DeleteSelected);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Отправить данные в Excel"), this, &CDataDlg::ExportSelected);
    menu.exec(fileList_->viewport()->mapToGlobal(at));
}

}  // namespace qav::database
