#include "c_data_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTableWidget>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <thread>

#include "QAV508DLL.h"
#include "c_color_rect.h"
#include "c_graph_mix.h"
#include "c_icon_button.h"
#include "db_export.h"
#include "db_file.h"
#include "dialog_units.h"
#include "history_icons.h"
#include "qt_color.h"

namespace qav::database {

namespace {

using namespace std::chrono_literals;

const QString kCaption = QStringLiteral("База данных КАВ-510");
constexpr int kCheckIds[] = {1193, 1194, 1196, 1197, 1199};
constexpr QSize kTemplate(594, 430);
constexpr int kChannelTop = 256;  // first selector row, dialog units
constexpr int kChannelStep = 14;

// The first column takes what the others leave; those fit their texts ("00.00.0000", "00:00:00").
QTableWidget* MakeList(QWidget* parent, const QStringList& headings, const QRect& place,
                       const QStringList& samples) {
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
    for (int c = 1; c < headings.size(); ++c) {
        const int width =
            std::max(metrics.horizontalAdvance(samples[c - 1]), metrics.horizontalAdvance(headings[c])) + 16;
        list->setColumnWidth(c, width);
        others += width;
    }
    list->setColumnWidth(0, std::max(place.width() - others - 24, 60));
    return list;
}

void AddRow(QTableWidget* list, int at, const QStringList& texts, int data) {
    list->insertRow(at);
    for (int c = 0; c < texts.size(); ++c) {
        auto* item = new QTableWidgetItem(texts[c]);
        if (c > 0) {
            item->setTextAlignment(Qt::AlignCenter);
        }
        if (c == 0) {
            item->setData(Qt::UserRole, data);
        }
        list->setItem(at, c, item);
    }
}

}  // namespace

DataDlgServices DesktopDataDlgServices(std::function<void(const std::function<void()>&)> runAlive) {
    DataDlgServices s;
    s.runAlive = std::move(runAlive);
    s.askSavePath = [](QWidget* owner, const QString& name) {
        QString path = QFileDialog::getSaveFileName(
            owner, QString(), name, QStringLiteral("Файлы Excel (*.xlsx);;Текст CSV (*.csv)"));
        if (!path.isEmpty() && !path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) &&
            !path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
            path += QStringLiteral(".xlsx");
        }
        return path;
    };
    s.chooseColor = [](QWidget* owner, QColor initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, owner);
        return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
    };
    s.openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    return s;
}

CDataDlg::CDataDlg(settings::SharedSettings& settings, platform::Prompt& prompt, std::filesystem::path folder,
                   std::function<void(_tagSTRUCT_DATA&)> snapshot, DataDlgServices services,
                   std::function<LocalMoment()> clock, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      prompt_(prompt),
      folder_(std::move(folder)),
      services_(std::move(services)) {
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    listRefresh_.setSingleShot(true);
    listRefresh_.setInterval(kListRefreshMs);
    connect(&listRefresh_, &QTimer::timeout, this, &CDataDlg::RefreshDbList);
    recorder_ = std::make_unique<Recorder>(RecorderDeps{
        folder_, std::move(clock), [this] { return settings_.Snapshot().nRecordInterval; },
        [this] { return settings_.Snapshot().bAutoRecord != 0; }, std::move(snapshot), prompt_, *this});
    const settings::_tagSTRUCT_SETTINGS s = settings_.Snapshot();
    if (s.nTheme == 1) {
        QPalette theme = palette();
        const QColor back = controls::FromColorRef(s.nColorBack);
        theme.setColor(QPalette::Window, back);
        controls::SetThemedText(theme, QPalette::WindowText, controls::FromColorRef(s.nColorText), back);
        setPalette(theme);
    }
    setWindowIcon(HistoryIconImage(HistoryIcon::WholeDay).icon);
    Build();
    ApplySettings();
    UpdateRecordButtons();
    RefreshDbList();
}

CDataDlg::~CDataDlg() = default;

void CDataDlg::Build() {
    const panel::DialogBase base = panel::DialogBaseOf(font());
    auto at = [base](int x, int y, int w, int h) { return panel::MapDialogRect(QRect(x, y, w, h), base); };
    // The controls lie on a page of the template's size; a screen too small for it gets scroll bars.
    auto* scroll = new QScrollArea(this);
    auto* page = new QWidget;
    page->setFixedSize(panel::MapDialogSize(kTemplate, base));
    scroll->setWidget(page);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    const QSize screen = QGuiApplication::primaryScreen() != nullptr
                             ? QGuiApplication::primaryScreen()->availableSize()
                             : page->size();
    resize(page->size().boundedTo(screen - QSize(16, 48)));
    setMaximumSize(page->size() + QSize(2, 2));

    chart_ = new CGraphMix(at(7, 7, 579, 233).size(), page);
    chart_->move(at(7, 7, 579, 233).topLeft());
    chart_->SetMode(CGraphMix::MODE_ZOOM);
    connect(chart_, &CGraphMix::viewChanged, this, [this] {
        ReplotChart();
        chart_->RefreshChart();
    });

    const QSize icon(32, 32);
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
    fileList_ = MakeList(page, {QStringLiteral("Название"), QStringLiteral("Дата"), QStringLiteral("Время")},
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
    for (std::size_t r = 0; r < 3; ++r) {
        recordButtons_[r] = iconButton(recordTable[r].image, QString::fromUtf8(recordTable[r].tip),
                                       recording + QPoint(static_cast<int>(r) * (icon.width() + 6), -6));
        connect(recordButtons_[r], &QAbstractButton::clicked, this, recordTable[r].run);
    }

    (new QLabel(QStringLiteral("Выбор графических данных:"), page))->setGeometry(at(309, 243, 150, 9));
    (new QLabel(QStringLiteral("Макс:"), page))->setGeometry(at(465, 243, 25, 9));
    (new QLabel(QStringLiteral("Цвет:"), page))->setGeometry(at(493, 243, 25, 9));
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
        maxEdits_[i] = new QLineEdit(page);
        maxEdits_[i]->setGeometry(at(460, y, 31, 12));
        maxEdits_[i]->setEnabled(false);
        swatches_[i] = new CColorRect(page);
        swatches_[i]->setGeometry(at(494, y, 17, 12));
        connect(checks_[i], &QCheckBox::clicked, this, [this, k](bool on) { SetChannelShown(k, on); });
        connect(combos_[i], &QComboBox::activated, this, [this, k](int entry) { SelectChannel(k, entry); });
        connect(maxEdits_[i], &QLineEdit::textEdited, this,
                [this, k](const QString& text) { SetOperatorMaximum(k, text); });
        connect(swatches_[i], &CColorRect::doubleClicked, this, [this, k] { ChooseChannelColor(k); });
    }

    auto* alarms = new QGroupBox(QStringLiteral("История аварий"), page);
    alarms->setGeometry(at(218, 328, 309, 99));
    alarmList_ =
        MakeList(page, {QStringLiteral("Наименование"), QStringLiteral("###"), QStringLiteral("Время")},
                 at(223, 341, 298, 82), {QStringLiteral("Thermal over"), QStringLiteral("00:00:00")});
    connect(alarmList_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { CenterOnAlarm(row); });

    (new QLabel(QStringLiteral("Толщина линий"), page))->setGeometry(at(527, 243, 60, 9));
    lineWidth_ = new QSlider(Qt::Horizontal, page);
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
    connect(autoRecord_, &QCheckBox::clicked, this, [this](bool on) {
        SaveSettings([on](settings::_tagSTRUCT_SETTINGS& s) { s.bAutoRecord = on ? 1 : 0; });
    });
    auto* intervalText = new QLabel(QStringLiteral("Интервал записи, сек"), page);
    intervalText->setGeometry(at(531, 311, 60, 18));
    intervalText->setWordWrap(true);
    interval_ = new QLineEdit(page);
    interval_->setGeometry(at(532, 329, 54, 12));
    connect(interval_, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int typed = text.toInt(&ok);
        if (!ok) {
            return;  // not a number yet: the stored interval stays
        }
        const int seconds = ClampRecordInterval(typed);
        if (seconds != typed) {
            interval_->setText(QString::number(seconds));
        }
        SaveSettings([seconds](settings::_tagSTRUCT_SETTINGS& s) { s.nRecordInterval = seconds; });
    });
    refresh_ = new QLineEdit(page);
    refresh_->hide();
    connect(refresh_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int seconds = ClampRefreshInterval(text.toInt());
        SaveSettings([seconds](settings::_tagSTRUCT_SETTINGS& s) { s.nRefreshInterval = seconds; });
    });

    auto* close = new QPushButton(QStringLiteral("Закрыть"), page);
    close->setGeometry(at(537, 413, 49, 14));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
    }
}

void CDataDlg::ApplySettings() {
    const settings::_tagSTRUCT_SETTINGS s = settings_.Snapshot();
    writingControls_ = true;
    lineWidth_->setValue(std::clamp(s.nLineWidth, 1, 5));
    chart_->SetLineWidth(lineWidth_->value());
    interval_->setText(QString::number(s.nRecordInterval));
    refresh_->setText(QString::number(s.nRefreshInterval));
    autoRecord_->setChecked(s.bAutoRecord != 0);
    for (int k = 0; k < kChartChannels; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const QColor color = controls::FromColorRef(s.nChartColor[i]);
        swatches_[i]->SetColor(color);
        chart_->SetChannelColor(k, color, false);
        combos_[i]->setCurrentIndex(std::clamp(s.nChartChannel[i], 0, kValueCount));
        checks_[i]->setChecked(s.bChartChannelOn[i] != 0);
    }
    writingControls_ = false;
    GiveChartScales();
    for (int k = 0; k < kChartChannels; ++k) {
        ApplyCheckRule(k);
    }
    ShowMaxima();
}

void CDataDlg::SaveSettings(const std::function<void(settings::_tagSTRUCT_SETTINGS&)>& change) {
    if (writingControls_) {
        return;
    }
    const settings::_tagSTRUCT_SETTINGS before = settings_.Snapshot();
    settings_.Update(change);
    const settings::_tagSTRUCT_SETTINGS after = settings_.Snapshot();
    if (std::memcmp(&before, &after, sizeof before) != 0) {
        settings_.Save();
    }
}

ChannelRows CDataDlg::Rows() const {
    ChannelRows rows{};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        rows[k] = combos_[k]->currentIndex() - 1;
    }
    return rows;
}

void CDataDlg::ApplyCheckRule(int k) {
    const auto i = static_cast<std::size_t>(k);
    const bool on = checks_[i]->isChecked();
    chart_->ShowChannel(k, on);
    chart_->RefreshChart();
    maxEdits_[i]->setEnabled(on && combos_[i]->currentIndex() > 0);
    SaveSettings([k, on](settings::_tagSTRUCT_SETTINGS& s) { s.bChartChannelOn[k] = on ? 1 : 0; });
}

void CDataDlg::SetChannelShown(int k, bool shown) {
    checks_[static_cast<std::size_t>(k)]->setChecked(shown);
    ApplyCheckRule(k);
}

void CDataDlg::SelectChannel(int k, int entry) {
    const auto i = static_cast<std::size_t>(k);
    combos_[i]->setCurrentIndex(entry);
    std::array<bool, kChartChannels> which{};
    which[i] = true;
    RescaleChannels(which);
    ReplotChart();
    checks_[i]->setChecked(true);
    ApplyCheckRule(k);
    SaveSettings([k, entry](settings::_tagSTRUCT_SETTINGS& s) { s.nChartChannel[k] = entry; });
}

void CDataDlg::RescaleChannels(const std::array<bool, kChartChannels>& which) {
    for (std::size_t k = 0; k < which.size(); ++k) {
        if (which[k]) {
            operatorSet_[k] = false;
        }
    }
    database::RescaleChannels(records_, Rows(), which, scales_);
    ShowMaxima();
    GiveChartScales();
}

void CDataDlg::GiveChartScales() {
    chart_->SetMaxima(scales_.maximum);
    chart_->SetMinima(scales_.minimum);
    chart_->SetDivisors(ChannelDivisors(Rows()));
}

void CDataDlg::ShowMaxima() {
    writingControls_ = true;
    for (std::size_t k = 0; k < maxEdits_.size(); ++k) {
        maxEdits_[k]->setText(QString::number(static_cast<double>(scales_.displayed[k]), 'g', 7));
        // An operator's own maximum stands out on the orange of the highlight brush.
        maxEdits_[k]->setStyleSheet(operatorSet_[k] ? QStringLiteral("background-color: rgb(255, 120, 45);")
                                                    : QString());
    }
    writingControls_ = false;
}

void CDataDlg::SetOperatorMaximum(int k, const QString& text) {
    const auto i = static_cast<std::size_t>(k);
    if (text.isEmpty()) {
        maxEdits_[i]->setText(QStringLiteral("0"));
    }
    bool ok = false;
    const float typed = maxEdits_[i]->text().toFloat(&ok);
    if (!ok) {
        return;  // not a number: the previous maximum stays
    }
    scales_.displayed[i] = typed;
    const ChannelRows rows = Rows();
    const std::array<int32_t, kChartChannels> divisors = ChannelDivisors(rows);
    for (std::size_t c = 0; c < rows.size(); ++c) {
        if (rows[c] >= 0) {
            scales_.maximum[c] = static_cast<int32_t>(static_cast<float>(divisors[c]) * scales_.displayed[c]);
        }
    }
    operatorSet_[i] = rows[i] >= 0;
    if (rows[i] >= 0) {
        EqualizeGroupMaxima(rows, scales_.maximum);
        chart_->SetMaxima(scales_.maximum);
        ReplotChart();
        chart_->RefreshChart();
    }
    maxEdits_[i]->setStyleSheet(operatorSet_[i] ? QStringLiteral("background-color: rgb(255, 120, 45);")
                                                : QString());
}

void CDataDlg::ChooseChannelColor(int k) {
    const auto i = static_cast<std::size_t>(k);
    const std::optional<QColor> chosen = services_.chooseColor(this, swatches_[i]->Color());
    if (!chosen) {
        return;
    }
    swatches_[i]->SetColor(*chosen);
    chart_->SetChannelColor(k, *chosen, false);
    ReplotChart();
    chart_->RefreshChart();
    const controls::ColorRef ref = controls::ToColorRef(*chosen);
    SaveSettings([k, ref](settings::_tagSTRUCT_SETTINGS& s) { s.nChartColor[k] = ref; });
}

void CDataDlg::ReplotChart() {
    chart_->ClearChannelLayers();
    if (records_.empty()) {
        return;
    }
    const ChannelRows rows = Rows();
    std::array<QColor, kChartChannels> colors;
    for (std::size_t k = 0; k < colors.size(); ++k) {
        colors[k] = swatches_[k]->Color();
    }
    for (std::size_t r = 0; r < records_.size(); ++r) {
        const _tagSTRUCT_DATA& record = records_[r];
        const int t = SecondsOfDay(record);
        if (r == 0 || record.nLink == 0) {
            chart_->ResetPens(t);  // the link was down: the curves restart from the bottom
            continue;
        }
        for (int k = 0; k < kChartChannels; ++k) {
            const int row = rows[static_cast<std::size_t>(k)];
            if (row >= 0) {
                chart_->PlotPoint(k, ChartedValue(row, record.nValue[row]), t,
                                  colors[static_cast<std::size_t>(k)]);
            }
        }
    }
}

void CDataDlg::FillAlarmHistory() {
    alarmList_->setRowCount(0);
    const std::vector<AlarmEvent> events = AlarmHistory(records_);
    for (const AlarmEvent& e : events) {
        const _tagSTRUCT_ERR_INFO& info = dll_nErrInfo[e.alarm];
        AddRow(alarmList_, alarmList_->rowCount(),
               {QString::fromUtf16(info.szDescription), QString::fromUtf16(info.szShortName),
                AlarmTimeText(e.seconds)},
               e.alarm);
    }
    chart_->SetAlarmMarks(events);
}

void CDataDlg::CenterOnAlarm(int row) {
    const QTableWidgetItem* item = alarmList_->item(row, 2);
    const std::optional<std::array<int, 3>> hms =
        item != nullptr ? ParseAlarmTime(item->text()) : std::nullopt;
    if (hms && chart_->CenterOnTime((*hms)[0], (*hms)[1], (*hms)[2])) {
        ReplotChart();
        chart_->RefreshChart();
    }
}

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
    for (const DbListProblem& problem : scan.problems) {
        if (prompt_.Ask(ProblemQuestion(problem)) == platform::PromptAnswer::Yes) {
            std::error_code ignored;
            std::filesystem::remove(folder_ / problem.name.toStdString(), ignored);
        }
    }
    int number = 0;
    for (const DbListEntry& e : scan.entries) {
        AddRow(fileList_, fileList_->rowCount(), {e.name, e.date, e.time}, number++);
    }
    UpdateFileButtons();
}

void CDataDlg::LoadDbFile(int row) {
    if (row < 0 || row >= fileList_->rowCount()) {
        return;
    }
    const QString name = fileList_->item(row, 0)->text();
    setWindowTitle(kCaption);
    DbLoad load = ReadDbFile(folder_ / name.toStdString());
    if (!load.opened) {
        return;
    }
    if (load.verdict != DB_VALID) {
        prompt_.Ask(DamagedLoadBox(name));
        return;
    }
    records_ = std::move(load.records);
    FillAlarmHistory();
    RescaleChannels({true, true, true, true, true});
    ReplotChart();
    chart_->SetCaption(QStringLiteral("Файл: ") + name);
    chart_->RefreshChart();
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

void CDataDlg::ExportSelected() {
    const QString name = SelectedName();
    if (name.isEmpty()) {
        return;
    }
    const QString suggested =
        QString::fromStdString((folder_ / DefaultExportName(name).toStdString()).string());
    const QString out = services_.askSavePath(this, suggested);
    if (out.isEmpty()) {
        return;
    }
    QProgressDialog progress(QStringLiteral("Экспорт файла \"%1\"...").arg(name), QString(), 0, 1000, this);
    progress.setWindowTitle(kCaption);
    progress.setMinimumDuration(300);
    progress.setWindowModality(Qt::WindowModal);
    ExportResult result;
    services_.runAlive([&] {
        result = ExportDay(
            folder_ / name.toStdString(), out.toStdString(), [&progress](int64_t done, int64_t total) {
                const int permille = total > 0 ? static_cast<int>(done * 1000 / total) : 1000;
                QMetaObject::invokeMethod(
                    &progress, [&progress, permille] { progress.setValue(permille); }, Qt::QueuedConnection);
            });
    });
    QCoreApplication::removePostedEvents(&progress);
    progress.reset();
    if (const auto failure = ExportFailureBox(result, name, out)) {
        prompt_.Ask(*failure);
        return;
    }
    if (prompt_.Ask(ExportDoneQuestion()) == platform::PromptAnswer::Yes) {
        services_.openFile(out);
    }
}

void CDataDlg::UpdateRecordButtons() {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { UpdateRecordButtons(); }, Qt::QueuedConnection);
        return;
    }
    const RecordButtons b = recorder_->Buttons();
    recordButtons_[0]->setEnabled(b.record);
    recordButtons_[1]->setEnabled(b.pause);
    recordButtons_[2]->setEnabled(b.stop);
}

void CDataDlg::ArmListRefresh() {
    QMetaObject::invokeMethod(&listRefresh_, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void CDataDlg::ShowNotice(const platform::PromptRequest& box) {
    QMetaObject::invokeMethod(
        this,
        [this, box] {
            // A box still on its way when the recorder ends (the program closes) is no longer news.
            if (recorder_->ThreadRunning() && recorder_->State() != RECORD_EXIT) {
                prompt_.Ask(box);
            }
        },
        Qt::QueuedConnection);
}

void CDataDlg::OnRecord() {
    if (recorder_->Record()) {
        listRefresh_.start();
    }
    UpdateRecordButtons();
}

void CDataDlg::OnPause() {
    recorder_->Pause();
    UpdateRecordButtons();
}

void CDataDlg::WaitRecorderIdle() {
    services_.runAlive([this] {
        while (recorder_->Busy() || (recorder_->State() == RECORD_EXIT && recorder_->ThreadRunning())) {
            std::this_thread::sleep_for(50ms);
        }
    });
}

void CDataDlg::OnStop() {
    recorder_->Stop();
    WaitRecorderIdle();
    UpdateRecordButtons();
    RefreshDbList();
}

bool CDataDlg::StartRecorderThread() {
    while (!recorder_->StartThread()) {
        if (prompt_.Ask(ThreadRetryQuestion()) != platform::PromptAnswer::Yes) {
            return false;
        }
    }
    return true;
}

void CDataDlg::EndRecorder() {
    recorder_->End();
    WaitRecorderIdle();
}

void CDataDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

void CDataDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qav::database
