// What the parts of the database window share: its caption and the making and filling of its two lists
// (the recorded days and the loaded day's alarms).
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QTableWidget;
class QWidget;

namespace qav::database {

// The window's caption, also that of its export progress.
QString DataDlgCaption();

// A list of `headings` at `place`: the first column takes what the others leave; those fit their texts
// (`samples`, one per column after the first).
QTableWidget* MakeDataList(QWidget* parent, const QStringList& headings, const QRect& place,
                           const QStringList& samples);

// Inserts a row of `texts` at `at`; the first cell carries `data`.
void AddDataRow(QTableWidget* list, int at, const QStringList& texts, int data);

}  // namespace qav::database
