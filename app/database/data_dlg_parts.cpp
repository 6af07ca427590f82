// The database window's lists and caption.
#include "data_dlg_parts.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

namespace qav::database {

QString DataDlgCaption() {
    return QStringLiteral("База данных КАВ-510");
}

QTableWidget* MakeDataList(QWidget* parent, const QStringList& headings, const QRect& place,
                           const QStringList& samples) {
    // The table starts with no rows; AddDataRow inserts them.
    auto* list = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    list->setHorizontalHeaderLabels(headings);
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    list->setGeometry(place);
    const QFontMetrics metrics(list->font());
    int others = 0;
    // Column c takes samples[c - 1], so samples needs at least headings.size() - 1 entries. Each
    // width is the wider of sample and heading plus 16 pixels of padding.
    for (int c = 1; c < headings.size(); ++c) {
        const int width =
            std::max(metrics.horizontalAdvance(samples[c - 1]), metrics.horizontalAdvance(headings[c])) + 16;
        list->setColumnWidth(c, width);
        others += width;
    }
    // Column 0 gets what the others leave of the place's width, less 24 pixels, but never under
    // 60; e.g. a 400-pixel place with two 100-pixel columns leaves 176.
    list->setColumnWidth(0, std::max(place.width() - others - 24, 60));
    return list;
}

void AddDataRow(QTableWidget* list, int at, const QStringList& texts, int data) {
    list->insertRow(at);
    for (int c = 0; c < texts.size(); ++c) {
        auto* item = new QTableWidgetItem(texts[c]);
        // Only the first cell stays left-aligned and holds data under Qt::UserRole, where a caller
        // can read the row's value back.
        if (c > 0) {
            item->setTextAlignment(Qt::AlignCenter);
        }
        if (c == 0) {
            item->setData(Qt::UserRole, data);
        }
        list->setItem(at, c, item);
    }
}

}  // namespace qav::database
