/*
 * A window of Modbus traffic. log_ holds up to `capacity` entries and tap_ is built on it. A 100
 * ms timer runs Refresh, which shows the link figures and, unless Pause is checked, drains the log
 * into the read-only view. The view keeps the reader's place or follows the newest line. "Только
 * ошибки" shows only failing replies, each with the request held back before it. Save writes the
 * view's text to a chosen file. Clear empties the log, the held request and the view together.
 */
#include "traffic_dlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "atomic_file.h"
#include "window_fit.h"

namespace qav::panel {
namespace {

// The view is refreshed ten times a second.
constexpr int kRefreshMs = 100;

QString AskSavePath(QWidget* parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить обмен"), QString(),
                                        QStringLiteral("Текст (*.txt);;Все файлы (*)"));
}

}  // namespace

CTrafficDlg::CTrafficDlg(std::size_t capacity, QWidget* parent, platform::Prompt* prompt,
                         SavePathAsk askSavePath)
    : CQuietDialog(parent),
      log_(capacity),
      tap_(log_),
      prompt_(prompt),
      askSavePath_(askSavePath ? std::move(askSavePath) : SavePathAsk(&AskSavePath)),
      figures_(new QLabel(this)),
      view_(new QPlainTextEdit(this)),
      pause_(Button(QStringLiteral("Пауза"))),
      errorsOnly_(new QCheckBox(QStringLiteral("Только ошибки"), this)),
      save_(Button(QStringLiteral("Сохранить..."))),
      clear_(Button(QStringLiteral("Очистить"))) {
    setWindowTitle(QStringLiteral("Обмен Modbus"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // One line more than the log holds: room for the notice of reports lost while the window fell behind.
    view_->setMaximumBlockCount(static_cast<int>(log_.Capacity()) + 1);
    view_->setUndoRedoEnabled(false);

    pause_->setCheckable(true);
    connect(pause_, &QPushButton::toggled, this, [this](bool paused) {
        pause_->setText(paused ? QStringLiteral("Продолжить") : QStringLiteral("Пауза"));
    });
    connect(save_, &QPushButton::clicked, this, &CTrafficDlg::Save);
    connect(clear_, &QPushButton::clicked, this, &CTrafficDlg::Clear);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pause_);
    buttons->addWidget(errorsOnly_);
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(clear_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(figures_);
    layout->addWidget(view_);
    layout->addLayout(buttons);
    // Wide enough for a decoded line beside its bytes, where the screen has the room.
    const QSize wanted(1100, 480);
    // The size comes from BoundedWindowSize, using the 1100 x 480 wish and the screen's available
    // area. Without a screen the wish is used as it is.
    resize(screen() != nullptr ? BoundedWindowSize(wanted, screen()->availableGeometry().size()) : wanted);

    // The view follows new lines while the operator has not scrolled up to read older ones, also when the
    // window is resized.
    QScrollBar* bar = view_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { following_ = value == bar->maximum(); });
    // When appended lines grow the range, a view that is following moves to the new end.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (following_) {
            bar->setValue(maximum);
        }
    });

    connect(&timer_, &QTimer::timeout, this, &CTrafficDlg::Refresh);
    timer_.start(kRefreshMs);
}

CTrafficDlg::~CTrafficDlg() {
    // The view outlives this object's members while QWidget deletes its children: no more updates.
    view_->verticalScrollBar()->disconnect(this);
}

void CTrafficDlg::Refresh() {
    QAV_LinkStats stats{};
    // The figures are updated even while paused. A non-zero result leaves the last figures shown.
    if (DLL_GetLinkStats(&stats, sizeof stats) == 0) {
        figures_->setText(LinkStatsText(stats));
    }
    // While paused nothing is drained, so entries stay in the log until Pause is released.
    if (pause_->isChecked()) {
        return;
    }
    const TrafficLog::Batch batch = log_.Drain();
    if (!batch.entries.empty() || batch.dropped > 0) {
        Append(batch.entries, batch.dropped);
    }
}

void CTrafficDlg::Append(const std::vector<TrafficEntry>& entries, std::size_t dropped) {
    QStringList lines;
    if (dropped > 0) {
        // The notice of lost entries comes first, before the entries that were kept.
        lines << QStringLiteral("… пропущено записей: %1").arg(dropped);
    }
    const bool errorsOnly = errorsOnly_->isChecked();
    for (const TrafficEntry& entry : entries) {
        if (!errorsOnly) {
            lines << TrafficRow(entry);
        } else if (!entry.received) {
            lastSent_ = entry;
        } else if (IsFailure(entry)) {
            if (lastSent_) {
                lines << TrafficRow(*lastSent_);
                lastSent_.reset();
            }
            lines << TrafficRow(entry);
        }
    }
    if (lines.isEmpty()) {
        return;
    }
    QScrollBar* bar = view_->verticalScrollBar();
    const int position = bar->value();
    const int before = view_->blockCount();
    const bool follow = following_;  // the append itself may move the bar
    view_->appendPlainText(lines.join(QLatin1Char('\n')));
    if (follow) {
        bar->setValue(bar->maximum());
    } else {
        // Stays on the lines being read (the bar counts lines) until the oldest go.
        const int removed = before + static_cast<int>(lines.size()) - view_->blockCount();
        // Clamped at 0 when more lines went than the reader had scrolled down.
        bar->setValue(std::max(position - removed, 0));
    }
}

void CTrafficDlg::Save() {
    const QString path = askSavePath_(this);
    if (path.isEmpty()) {
        return;
    }
    // A final newline is added so the file ends with one.
    const QByteArray text = (view_->toPlainText() + QLatin1Char('\n')).toUtf8();
    // A failed write is reported only when a prompt was given; without one it goes unmentioned.
    if (!platform::WriteFileAtomically(path.toStdString(), std::string_view(text.constData(), text.size())) &&
        prompt_ != nullptr) {
        prompt_->Ask({QStringLiteral("Невозможно сохранить файл %1").arg(path), QStringLiteral("Ошибка"),
                      platform::PromptIcon::Error, platform::PromptButtons::Ok, 0, false});
    }
}

void CTrafficDlg::Clear() {
    log_.Drain();  // what was reported before the click goes too
    // The held request goes too, so an error arriving after the clear is not paired with a request
    // from before it.
    lastSent_.reset();
    view_->clear();
}

}  // namespace qav::panel
