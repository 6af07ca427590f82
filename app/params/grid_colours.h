// The parameter grid's colours (0x00BBGGRR values, as stored).
#pragma once

#include <QColor>

namespace qav::params {

struct GridColours {
    QColor background = FromRef(0x00D6F5FF);
    QColor text = FromRef(0x009B4B03);
    QColor groupBackground = FromRef(0x0089ED9D);
    QColor groupText = FromRef(0x0012421D);
    QColor descriptionBackground = FromRef(0x00EAFFE3);
    QColor descriptionText = FromRef(0x009B4B03);
    QColor lines = FromRef(0x00ED7D40);
    QColor changedName = QColor(255, 0, 0);
    QColor outOfRange = QColor(255, 200, 200);
    QColor readOnlyText = QColor(109, 109, 109);  // the desktop's grey text

    static QColor FromRef(unsigned ref) { return QColor(ref & 0xFF, ref >> 8 & 0xFF, ref >> 16 & 0xFF); }
};

}  // namespace qav::params
