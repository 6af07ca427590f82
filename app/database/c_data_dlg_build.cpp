// The database window's controls, laid out on its dialog template.
#include "c_data_dlg.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTableWidget>

#include "c_color_rect.h"
#include "c_graph_mix.h"
#include "c_icon_button.h"
#include "data_dlg_parts.h"
#include "day_reading.h"
#include "dialog_units.h"
#include "history_icons.h"
#include "window_fit.h"

namespace qav::database {

namespace {

// Each chart channel's check box takes the entry at its channel index as its object name, so the
// array must hold at least kChartChannels numbers.
constexpr int kCheckIds[] = {1193, 1194, 1196, 1197, 1199};
// Size of the whole page in dialog units. It is mapped to pixels with the base of the current
// font, and it is also the size the font is fitted to.
constexpr QSize kTemplate(594, 430);
// Selector row k sits at kChannelTop + k * kChannelStep dialog units, so channel 2's row starts at
// 256 + 2 * 14 = 284.
constexpr int kChannelTop = 256;  // first selector row, dialog units
constexpr int kChannelStep = 14;
// On a large screen the window grows with it, up to one and a half times its designed size.
constexpr double kLargestScale = 1.5;

}  // namespace

// The members it creates are the ones the window's other methods dereference (chart_, combos_,
// checks_, maxEdits_, swatches_, the lists and fields), so it has to run before any of them.
void CDataDlg::Build() {
    // The controls lie on a page of the template's size, drawn in the font that makes the page as large as
    // the screen's free area holds: smaller than designed on a small screen, larger on a large one, and
    // never with a part out of reach.
    if (screen() != nullptr) {
        setFont(panel::FontFittingUnits(font(), kTemplate,
                                        screen()->availableGeometry().size() - panel::kWindowFrameAllowance,
                                        kLargestScale));
    }
    const panel::DialogBase base = panel::DialogBaseOf(font());
    // Turns a rectangle in dialog units into pixels for the chosen font, so every position below
    // can be written in template units.
    auto at = [base](int x, int y, int w, int h) { return panel::MapDialogRect(QRect(x, y, w, h), base); };
    auto* page = new QWidget(this);
    page->setFixedSize(panel::MapDialogSize(kTemplate, base));
    // The window takes exactly the page's pixel size and cannot be resized.
    setFixedSize(page->size());

    // Size and position come from the same template rectangle, because the chart widget is built
    // with its size and only then moved into place.
    chart_ = new CGraphMix(at(7, 7, 579, 233).size(), page);
    chart_->move(at(7, 7, 579, 233).topLeft());
    chart_->SetMode(CGraphMix::MODE_ZOOM);
    // The chart asks for channel k's value at time t. The record row is read from combo k at the
    // moment of asking, so a new channel choice applies without setting a new source.
    chart_->SetValueSource([this](int k, double t) {
        return RecordedValueAt(records_, Rows()[static_cast<std::size_t>(k)], t);
    });
    // A changed view needs the curves plotted again for the new range before the chart is
    // repainted.
    connect(chart_, &CGraphMix::viewChanged, this, [this] {
        ReplotChart();
        chart_->RefreshChart();
    });

    const QSize icon(32, 32);
    // Each icon button is the 32×32 icon plus 4 pixels each way (36×36), painted on the window's
    // own background colour.
    auto iconButton = [this, page, icon](HistoryIcon image, const QString& tip, QPoint place) {
        auto* b = new controls::CIconButton(page);
        b->LoadIcons(HistoryIconImage(image));
        b->SetBackColor(palette().color(QPalette::Window));
        b->SetTooltip(tip, true);
        b->setGeometry(QRect(place, icon + QSize(4, 4)));
        return b;
    };
    const QPoint tools = at(7, 246, 0, 0).topLeft();
    const struct {
        HistoryIcon image;
        const char* tip;
        std::function<void()> run;
    } toolTable[] = {
        {HistoryIcon::Cursor, "Информационный курсор", [this] { chart_->SetMode(CGraphMix::MODE_CURSOR); }},
        {HistoryIcon::Zoom, "Увеличить / Уменьшить или Ctrl + (колесико мыши вверх / вниз)",
         [this] { chart_->SetMode(CGraphMix::MODE_ZOOM); }},
        {HistoryIcon::Select, "Увеличить / Уменьшить выделенный участок",
         [this] { chart_->SetMode(CGraphMix::MODE_SELECT); }},
        {HistoryIcon::WholeDay, "График целиком", [this] { chart_->ShowWholeDay(); }},
        {HistoryIcon::ScrollLeft, "Прогрутить график влево или колесико мыши вверх",
         [this] { chart_->ScrollLeft(); }},
        {HistoryIcon::ScrollRight, "Прокрутить график вправо или колесико мыши вниз",
         [this] { chart_->ScrollRight(); }},
    };
    // Buttons sit 38 pixels apart (icon width 32 plus 6), so the third one starts at tools.x + 76.
    int position = 0;
    for (const auto& t : toolTable) {
        auto* b =
            iconButton(t.image, QString::fromUtf8(t.tip), tools + QPoint(position++ * (icon.width() + 6), 0));
        const bool viewStep = position > 3;
        connect(b, &QAbstractButton::clicked, this, [this, run = t.run, viewStep] {
            run();
            if (viewStep) {
                ReplotChart();
            }
            chart_->RefreshChart();
        });
    }

    auto* files = new QGroupBox(QStringLiteral("Список баз данных:"), page);
    files->setGeometry(at(7, 274, 206, 150));
    (new QLabel(QStringLiteral("qav_db:"), page))->setGeometry(at(19, 284, 60, 9));
    export_ = new QPushButton(QStringLiteral("Экспортировать в Excel"), page);
    export_->setGeometry(at(116, 280, 92, 13));
    fileList_ =
        MakeDataList(page, {QStringLiteral("Название"), QStringLiteral("Дата"), QStringLiteral("Время")},
                     at(12, 294, 196, 87), {QStringLiteral("00.00.0000"), QStringLiteral("00:00:00")});
    fileList_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* refresh = new QPushButton(QStringLiteral("Обновить"), page);
    refresh->setGeometry(at(12, 382, 58, 13));
    delete_ = new QPushButton(QStringLiteral("Удалить"), page);
    delete_->setGeometry(at(82, 382, 58, 13));
    auto* deleteAll = new QPushButton(QStringLiteral("Удалить все"), page);
    deleteAll->setGeometry(at(150, 382, 58, 13));
    connect(export_, &QPushButton::clicked, this, &CDataDlg::ExportSelected);
    connect(refresh, &QPushButton::clicked, this, &CDataDlg::RefreshDbList);
    connect(delete_, &QPushButton::clicked, this, &CDataDlg::DeleteSelected);
    connect(deleteAll, &QPushButton::clicked, this, &CDataDlg::DeleteAll);
    connect(fileList_, &QTableWidget::itemSelectionChanged, this, &CDataDlg::UpdateFileButtons);
    // A double-click loads the day named in that row's first column.
    connect(fileList_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { LoadDbFile(row); });
    connect(fileList_, &QWidget::customContextMenuRequested, this, &CDataDlg::FileListMenu);

    const QPoint recording = at(12, 404, 0, 0).topLeft();
    const struct {
        HistoryIcon image;
        const char* tip;
        void (CDataDlg::*run)();
    } recordTable[] = {{HistoryIcon::Record, "Возобновить запись данных", &CDataDlg::OnRecord},
                       {HistoryIcon::Pause, "Приостановить запись данных", &CDataDlg::OnPause},
                       {HistoryIcon::Stop, "Остановить запись данных", &CDataDlg::OnStop}};
    // The record, pause and stop buttons follow in recordButtons_ order. Each one sits 38 pixels
    // right of the last and 6 pixels above the row's mapped point.
    for (std::size_t r = 0; r < 3; ++r) {
        recordButtons_[r] = iconButton(recordTable[r].image, QString::fromUtf8(recordTable[r].tip),
                                       recording + QPoint(static_cast<int>(r) * (icon.width() + 6), -6));
        connect(recordButtons_[r], &QAbstractButton::clicked, this, recordTable[r].run);
    }

    (new QLabel(QStringLiteral("Выбор графических данных:"), page))->setGeometry(at(309, 243, 150, 9));
    (new QLabel(QStringLiteral("Макс:"), page))->setGeometry(at(465, 243, 25, 9));
    (new QLabel(QStringLiteral("Цвет:"), page))->setGeometry(at(493, 243, 25, 9));
    // Entry 0 of every selector is "Нет". Value row r is entry r + 1, and Rows() reverses this by
    // subtracting one.
    QStringList entries{QStringLiteral("Нет")};
    for (int row = 0; row < kValueCount; ++row) {
        entries << ChannelEntryText(row);
    }
    for (int k = 0; k < kChartChannels; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const int y = kChannelTop + k * kChannelStep;
        checks_[i] = new QCheckBox(page);
        checks_[i]->setObjectName(QString::number(kCheckIds[k]));
        checks_[i]->setGeometry(at(219, y + 1, 10, 10));
        combos_[i] = new QComboBox(page);
        combos_[i]->addItems(entries);
        combos_[i]->setGeometry(at(229, y, 228, 12));
        // The list opens wide enough for the longest name, which the closed box may cut.
        combos_[i]->view()->setMinimumWidth(combos_[i]->view()->sizeHintForColumn(0) + 24);
        maxEdits_[i] = new QLineEdit(page);
        maxEdits_[i]->setGeometry(at(460, y, 31, 12));
        // The maximum field stays disabled until ApplyCheckRule finds its channel both checked and
        // given a quantity.
        maxEdits_[i]->setEnabled(false);
        swatches_[i] = new CColorRect(page);
        swatches_[i]->setGeometry(at(494, y, 17, 12));
        // clicked, activated and textEdited come only from the operator, not from setChecked,
        // setCurrentIndex or setText. So the handlers can set these same controls without calling
        // themselves again.
        connect(checks_[i], &QCheckBox::clicked, this, [this, k](bool on) { SetChannelShown(k, on); });
        connect(combos_[i], &QComboBox::activated, this, [this, k](int entry) { SelectChannel(k, entry); });
        connect(maxEdits_[i], &QLineEdit::textEdited, this,
                [this, k](const QString& text) { SetOperatorMaximum(k, text); });
        connect(maxEdits_[i], &QLineEdit::editingFinished, this, [this, k] { CheckMaximumText(k); });
        connect(swatches_[i], &CColorRect::doubleClicked, this, [this, k] { ChooseChannelColor(k); });
    }

    auto* alarms = new QGroupBox(QStringLiteral("История аварий"), page);
    alarms->setGeometry(at(218, 328, 309, 99));
    alarmList_ =
        MakeDataList(page, {QStringLiteral("Наименование"), QStringLiteral("###"), QStringLiteral("Время")},
                     at(223, 341, 298, 82), {QStringLiteral("Thermal over"), QStringLiteral("00:00:00")});
    connect(alarmList_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { CenterOnAlarm(row); });

    (new QLabel(QStringLiteral("Толщина линий"), page))->setGeometry(at(527, 243, 60, 9));
    lineWidth_ = new QSlider(Qt::Horizontal, page);
    // Line width runs from 1 to 5, and the same number goes to the chart and to the stored
    // settings.
    lineWidth_->setRange(1, 5);
    lineWidth_->setGeometry(at(518, 256, 73, 17));
    connect(lineWidth_, &QSlider::valueChanged, this, [this](int width) {
        chart_->SetLineWidth(width);
        ReplotChart();
        chart_->RefreshChart();
        if (!lineWidth_->isSliderDown()) {
            SaveSettings([width](settings::_tagSTRUCT_SETTINGS& s) { s.nLineWidth = width; });
        }
    });
    connect(lineWidth_, &QSlider::sliderReleased, this, [this] {
        const int width = lineWidth_->value();
        SaveSettings([width](settings::_tagSTRUCT_SETTINGS& s) { s.nLineWidth = width; });
    });

    // The box's text wraps onto two lines beside it, as the window's narrow column needs.
    autoRecord_ = new QCheckBox(page);
    autoRecord_->setGeometry(at(519, 283, 10, 10));
    auto* autoText = new QLabel(QStringLiteral("автоматически начинать запись"), page);
    autoText->setWordWrap(true);
    autoText->setBuddy(autoRecord_);
    autoText->setGeometry(at(530, 279, 58, 28));
    // The setting stores the box as 1 or 0, not as a bool.
    connect(autoRecord_, &QCheckBox::clicked, this, [this](bool on) {
        SaveSettings([on](settings::_tagSTRUCT_SETTINGS& s) { s.bAutoRecord = on ? 1 : 0; });
    });
    auto* intervalText = new QLabel(QStringLiteral("Интервал записи, сек"), page);
    intervalText->setGeometry(at(531, 311, 60, 18));
    intervalText->setWordWrap(true);
    interval_ = new QLineEdit(page);
    interval_->setGeometry(at(532, 329, 54, 12));
    // The interval is saved while it is typed, not when the field is left. Text that is not a
    // whole number is left for CheckIntervalText to answer on editingFinished.
    connect(interval_, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int typed = text.toInt(&ok);
        if (!ok) {
            return;  // not a number yet: the stored interval stays
        }
        // If the clamp changes the typed number, the field is rewritten to the number that is
        // actually saved. setText does not raise textEdited again.
        const int seconds = ClampRecordInterval(typed);
        if (seconds != typed) {
            interval_->setText(QString::number(seconds));
        }
        SaveSettings([seconds](settings::_tagSTRUCT_SETTINGS& s) { s.nRecordInterval = seconds; });
    });
    connect(interval_, &QLineEdit::editingFinished, this, &CDataDlg::CheckIntervalText);
    refresh_ = new QLineEdit(page);
    // The refresh field is created, wired and hidden, so it takes no space on the page. Text that
    // is not a number reads as 0 before clamping.
    refresh_->hide();
    connect(refresh_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int seconds = ClampRefreshInterval(text.toInt());
        SaveSettings([seconds](settings::_tagSTRUCT_SETTINGS& s) { s.nRefreshInterval = seconds; });
    });

    auto* close = new QPushButton(QStringLiteral("Закрыть"), page);
    close->setGeometry(at(537, 413, 49, 14));
    close->setAutoDefault(false);
    // Closing only hides the window, so its controls and loaded day are still there when it is
    // shown again.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    // In a dialog, an auto-default button is pressed by Enter. Turning this off on every button
    // keeps Enter in a number field from exporting, deleting or closing.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
    }
}

}  // namespace qav::database
