/*
 * Shows the current row's name, limits and description in a fixed-height scrolling box below the
 * grid. SetRow builds rich text from the ParameterSet's catalogue entry, escapes each part as
 * HTML, and returns the scroll position to the top.
 */
#include "c_param_description.h"

#include <QScrollBar>

#include "grid_colours.h"

namespace qav::params {

CParamDescription::CParamDescription(const ParameterSet& set, QWidget* parent)
    : QScrollArea(parent), set_(set), text_(new QLabel(this)) {
    const GridColours colours;
    // Six text lines plus 8 pixels; the height never changes, so a longer text scrolls instead.
    setFixedHeight(6 * fontMetrics().lineSpacing() + 8);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("QScrollArea { border: 1px solid %1; }").arg(colours.lines.name()));
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::RichText);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setContentsMargins(4, 3, 4, 3);
    text_->setAutoFillBackground(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette p = text_->palette();
    p.setColor(QPalette::Window, colours.descriptionBackground);
    p.setColor(QPalette::WindowText, colours.descriptionText);
    text_->setPalette(p);
    setWidget(text_);
}

void CParamDescription::SetRow(int32_t reg) {
    reg_ = reg;
    if (reg == 0) {
        text_->clear();
        return;
    }
    const auto& description = set_.Catalogue().Find(reg)->description;
    // Escaping comes before CR LF becomes <br>, so characters in the description never turn into
    // markup while its line breaks survive.
    const QString body = QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size()))
                             .toHtmlEscaped()
                             .replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    text_->setText(
        QStringLiteral("<b>%1</b><br><b>%2</b><div style=\"margin-top: 2px\">%3</div>")
            .arg(set_.DisplayName(reg).toHtmlEscaped(), set_.LimitsText(reg).toHtmlEscaped(), body));
    // Each newly shown row starts at the top of its description.
    verticalScrollBar()->setValue(0);
}

}  // namespace qav::params
