// CHtmlDialog: "Просмотр журнала аварий", a resizable window showing an HTML file.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace qav::panel {

class CHtmlDialog : public QDialog {
    Q_OBJECT
public:
    // Shows `file`, decoded by the character set its page declares (windows-1251 when it declares none);
    // nothing when it is no regular file or too large to be a report.
    CHtmlDialog(const QString& file, QWidget* parent = nullptr);

    QTextBrowser* View() const { return view_; }

private:
    QTextBrowser* view_;
};

}  // namespace qav::panel
