/*
 * Runs the journal report command from start to end. The steps are: the content chooser (when one
 * is given), then the save path, then the wait box while the relay's journal and, if asked, the
 * archive are read, then the report is written and the viewer offered. Cancelling either choice
 * ends the command with nothing written. RunJournalReport reaches the dialogs only through
 * JournalWindows and the prompt, so DesktopJournalWindows' Qt dialogs can be swapped out.
 */
#include "journal_command.h"

#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

#include "html_dialog.h"
#include "live_wait.h"
#include "report_content_dlg.h"

namespace qav::panel {
namespace {

// "Создание отчета. Подождите...", shown while the report is made.
class WaitBox : public QDialog {
public:
    // The box shows and repaints itself in its constructor, so its text is drawn before the
    // blocking work starts; it disappears when the object is destroyed.
    explicit WaitBox(QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        // CustomizeWindowHint with only the title hint leaves the box with no close button, so it
        // cannot be dismissed while the report is made.
        setWindowTitle(QString());
        auto* icon = new QLabel(this);
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
        auto* layout = new QHBoxLayout(this);
        layout->addWidget(icon);
        layout->addWidget(new QLabel(QStringLiteral("Создание отчета. Подождите..."), this));
        setModal(false);
        show();
        repaint();
    }
};

}  // namespace

JournalWindows DesktopJournalWindows() {
    return {[](QWidget* parent) {
                QFileDialog dialog(parent);
                dialog.setAcceptMode(QFileDialog::AcceptSave);
                dialog.setDefaultSuffix(QStringLiteral("html"));
                dialog.setNameFilter(QStringLiteral("Файл HTML (*.html)"));
                dialog.selectFile(QStringLiteral("report.html"));
                // An accepted dialog with no file selected also gives the empty string, which
                // RunJournalReport treats as a cancel.
                return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                           ? dialog.selectedFiles().front()
                           : QString();
            },
            [](const QString& file, QWidget* parent) {
                CHtmlDialog viewer(file, parent);
                viewer.exec();
            },
            [](QWidget* parent) -> std::optional<ReportContent> {
                CReportContentDlg dialog(parent);
                if (dialog.exec() != QDialog::Accepted) {
                    return std::nullopt;
                }
                // Only the archive period is taken from the dialog; it is empty when the box was
                // left unchecked.
                return ReportContent{dialog.Archive()};
            }};
}

void RunJournalReport(const JournalSubject& subject, platform::Prompt& prompt, const JournalWindows& windows,
                      QWidget* parent) {
    ReportContent content;
    // With no content chooser, content stays default-constructed, so the archive period is empty
    // and no archive section is read.
    if (windows.chooseContent) {
        std::optional<ReportContent> chosen = windows.chooseContent(parent);
        if (!chosen) {
            return;
        }
        content = std::move(*chosen);
    }
    const QString file = windows.chooseFile(parent);
    if (file.isEmpty()) {
        return;
    }
    std::optional<ReportFailure> failure;
    {
        // The wait box lives only for this block, so it is gone before the failure box or the
        // viewer question appears.
        const WaitBox wait(parent);
        ReportInputs inputs;
        inputs.now = QDateTime::currentDateTime();
        inputs.identity = subject.identity;
        inputs.firmware = subject.firmware;
        inputs.address = subject.address;
        // Up to 51 reads, each of them up to (retries + 1) time-outs, and the archive's query (which may wait
        // for another program's write): the window keeps painting meanwhile.
        RunKeepingWindowAlive([&] {
            inputs.journalRows = JournalRows(LinkRegisterRead(subject.address, subject.retries));
            if (content.archive) {
                inputs.archiveSection = ArchiveSectionHtml(
                    ReadArchivePeriod(subject.archiveFile, *content.archive), *content.archive);
            }
            return 0;
        });
        // An unset alarmRows gives an empty panel table rather than failing.
        inputs.panelRows = PanelRows(subject.alarmRows ? subject.alarmRows() : std::vector<PanelAlarmRow>{});
        failure = WriteReport(file.toStdString(), inputs);
    }
    // On failure the operator sees the error box and the viewer is not offered.
    if (failure) {
        prompt.Ask(ReportFailureBox(*failure));
        return;
    }
    // The message and the viewer both use the absolute path, so the operator sees where the file
    // went even if the dialog returned a relative name.
    const QString shown = QFileInfo(file).absoluteFilePath();
    if (prompt.Ask({QStringLiteral("Файл отчета сохранен по адресу \"%1\".\r\n\r\nХотите его просмотреть?")
                        .arg(shown),
                    QStringLiteral("КАВ-510"), platform::PromptIcon::Question,
                    platform::PromptButtons::YesNo}) == platform::PromptAnswer::Yes) {
        windows.view(shown, parent);
    }
}

}  // namespace qav::panel
