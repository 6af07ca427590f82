/*
 * Prepares the main panel's controls once, after the layout has created and placed them.
 * InitialiseControls runs these steps in order: the alarm list, the panel colours, the images, the
 * icon buttons, the relay-mode image, the value labels, the bars and the baud label.
 * PanelColorsFor works out the panel colours once, and they go to both ApplyPanelColors and the
 * value labels, so captions, background and values agree. Indicators and pictures are resized to
 * their images around the centre the layout gave them.
 */
#include "panel_setup.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QWidget>

#include "c_icon_button.h"
#include "connection_settings.h"
#include "cx_label.h"
#include "cx_led.h"
#include "cx_list_ctrl.h"
#include "cx_progress_ctrl.h"
#include "panel_images.h"
#include "panel_texts.h"
#include "qt_color.h"
#include "settings_use.h"

namespace qav::panel {

namespace {

using controls::FromColorRef;

constexpr controls::ColorRef kRed = 0x0000FF;
// Alarm texts stand out from the values: a dark red that reads on light and mid backgrounds alike.
const QColor kAlarmText(0xB0, 0x00, 0x00);
constexpr int kLargeValuePoints = 11;
constexpr int kSequenceCurrentPoints = 9;

// An indicator is as large as its image, centred where the layout placed it.
void FitToImage(CXLed& led, QSize image) {
    // Example: a place of 40 x 20 at (100, 50) has its centre at (119, 59), so a 32 x 32 image is
    // placed at (104, 44).
    QRect fitted(QPoint(0, 0), image);
    fitted.moveCenter(led.geometry().center());
    led.setGeometry(fitted);
}

void LoadIndicator(CXLed& led, ImageRole on, ImageRole off, bool blink = false) {
    led.LoadIcons(PanelImage(on), PanelImage(off));
    led.SetBlink(blink);
    // The control is sized from the lit image alone.
    FitToImage(led, ImageSize(on));
}

// A picture is an indicator that is always lit and has no dark image.
void ShowPicture(CXLed& led, ImageRole role) {
    led.LoadIcons(PanelImage(role), {});
    led.SetState(1);
    FitToImage(led, ImageSize(role));
}

void PrepareAlarmList(CXListCtrl& list, const settings::_tagSTRUCT_SETTINGS& s) {
    list.DeleteAllItems();
    // The list keeps the record's background whatever the theme; its rows are alarms, in the alarm colour.
    list.SetColors(kAlarmText, FromColorRef(s.nColorBack));
    // Rows are dropped on every call, but columns are added only when the list has none, so a
    // second call does not double them.
    if (list.columnCount() == 0) {
        // These widths count as the design ones only if they are in place before
        // PanelLayout::SetScale first runs, since that call takes the columns it finds as the
        // design columns.
        list.InsertColumn(0, QStringLiteral("Наименование"), Qt::AlignLeft, 210);
        list.InsertColumn(1, QStringLiteral("###"), Qt::AlignHCenter, 70);
        list.InsertColumn(2, QStringLiteral("Значение"), Qt::AlignHCenter, 65);
        list.InsertColumn(3, QStringLiteral("Время"), Qt::AlignHCenter, 65);
        // The date is kept with each row but not shown.
        list.InsertColumn(4, QStringLiteral("Дата"), Qt::AlignHCenter, 0);
    }
    list.ClearMarks();
}

void LoadImages(const PanelControls& c) {
    // The three lamps share one pair of images. Of the indicators below, only the alarm banner and
    // the external input blink.
    for (CXLed* lamp : {c.rmkup, c.motorRelay, c.functionalRelay}) {
        LoadIndicator(*lamp, ImageRole::LampOn, ImageRole::LampOff);
    }
    LoadIndicator(*c.alarmBanner, ImageRole::AlarmBright, ImageRole::AlarmDim, true);
    LoadIndicator(*c.autoReclose, ImageRole::AutoRecloseOn, ImageRole::AutoRecloseOff);
    LoadIndicator(*c.remoteControl, ImageRole::RemoteControlOn, ImageRole::RemoteControlOff);
    LoadIndicator(*c.externalInput, ImageRole::ExternalInputOn, ImageRole::ExternalInputOff, true);
    ShowPicture(*c.clockImage, ImageRole::Clock);
    ShowPicture(*c.activity, ImageRole::ActivityIdle);
    ShowPicture(*qobject_cast<CXLed*>(c.motorPicture), ImageRole::Motor);
}

void PrepareIconButtons(const PanelControls& c, const settings::_tagSTRUCT_SETTINGS& s) {
    const std::pair<CIconButton*, ImageRole> buttons[] = {{c.start, ImageRole::StartButton},
                                                          {c.stop, ImageRole::StopButton},
                                                          {c.alarmReset, ImageRole::AlarmResetButton}};
    for (const auto& [button, image] : buttons) {
        button->LoadIcons(PanelImage(image));
        // Each button's back colour is the record's background colour whether or not the theme is
        // on, unlike the panel, which follows PanelColorsFor.
        button->SetBackColor(s.nColorBack);
        button->SetCursorImage(QCursor(Qt::PointingHandCursor));
    }
}

void PrepareValueLabels(QWidget& content, const PanelControls& c, const PanelColors& colors) {
    // Covers every CXLabel in the content, the baud and last-alarm labels included. The loops
    // below then change only font sizes and the last alarm's colour.
    for (CXLabel* label : content.findChildren<CXLabel*>()) {
        label->SetColors(colors.value, colors.background);
        label->SetBold(true);
    }
    for (CXLabel* label : {c.phaseCurrent[0], c.phaseCurrent[1], c.phaseCurrent[2], c.lineVoltage[0],
                           c.lineVoltage[1], c.lineVoltage[2], c.phaseVoltage[0], c.phaseVoltage[1],
                           c.phaseVoltage[2], c.negativeVoltage, c.untilReclose}) {
        label->SetFontSize(kLargeValuePoints);
    }
    for (CXLabel* label : {c.negativeCurrent, c.positiveCurrent, c.zeroCurrent}) {
        label->SetFontSize(kSequenceCurrentPoints);
    }
    // Must come after the first loop, which would otherwise leave this label in the value colour.
    c.lastAlarm->SetColors(kAlarmText, colors.background);
}

void PrepareBars(const PanelControls& c) {
    // Until the rated current is known any current fills the phase bars in red.
    for (CXProgressCtrl* bar : c.phaseCurrentBar) {
        bar->SetRange(0, 1);
        bar->SetHighColor(kRed);
        bar->SetMarks(1, 1);
        bar->SetPos(0);
    }
    // Every other bar starts empty on a range from 0 to the given maximum. The 900 for
    // untilRecloseBar matches the value at which UntilRecloseText starts showing "Нет".
    const auto range = [](CXProgressCtrl* bar, int maximum) {
        bar->SetRange(0, maximum);
        bar->SetPos(0);
    };
    range(c.negativeCurrentBar, 2000);
    range(c.positiveCurrentBar, 50);
    range(c.zeroCurrentBar, 50);
    for (CXProgressCtrl* bar : c.lineVoltageBar) {
        range(bar, 475);
        bar->SetMarks(380, 100);
    }
    for (CXProgressCtrl* bar : c.phaseVoltageBar) {
        range(bar, 300);
        bar->SetMarks(220, 0);
    }
    range(c.negativeVoltageBar, 300);
    range(c.untilRecloseBar, 900);
}

}  // namespace

PanelColors PanelColorsFor(const settings::_tagSTRUCT_SETTINGS& s, const QPalette& system) {
    // Theme 1 takes the record's text, background and value colours. With any other theme, the
    // window text colour serves for both text and values, and the button colour becomes the
    // background.
    if (settings::Theme(s) == 1) {
        return {FromColorRef(s.nColorText), FromColorRef(s.nColorBack), FromColorRef(s.nColorParam)};
    }
    const QColor text = system.color(QPalette::Active, QPalette::WindowText);
    return {text, system.color(QPalette::Active, QPalette::Button), text};
}

void ApplyPanelColors(QWidget& content, const PanelColors& colors) {
    QPalette panel = content.palette();
    panel.setColor(QPalette::Window, colors.background);
    panel.setColor(QPalette::WindowText, colors.text);
    content.setPalette(panel);
    // Without auto-fill the content widget does not paint its Window colour, so the background
    // would not show.
    content.setAutoFillBackground(true);
    // Each drop-down list gets its own field and button colours, both in the value colour on the
    // panel background.
    for (QComboBox* list : content.findChildren<QComboBox*>()) {
        QPalette p = list->palette();
        p.setColor(QPalette::Base, colors.background);
        p.setColor(QPalette::Text, colors.value);
        p.setColor(QPalette::Button, colors.background);
        p.setColor(QPalette::ButtonText, colors.value);
        list->setPalette(p);
    }
}

void InitialiseControls(QWidget& content, const PanelControls& c, const settings::_tagSTRUCT_SETTINGS& s) {
    PrepareAlarmList(*c.alarmList, s);
    const PanelColors colors = PanelColorsFor(s, QApplication::palette());
    ApplyPanelColors(content, colors);
    LoadImages(c);
    PrepareIconButtons(c, s);
    // Mode 4 is outside 0 to 3, so the relay mode starts as "unavailable" until a real mode is
    // shown.
    SetRelayModeImage(*c.relayMode, 4);
    // Every mode's image has the same size.
    FitToImage(*c.relayMode, ImageSize(RelayModeImage(4)));
    // Runs with the same colours that ApplyPanelColors used, so every value label's background
    // matches the panel's.
    PrepareValueLabels(content, c, colors);
    PrepareBars(c);
    ShowBaud(*c.baud, s);
}

void SetRelayModeImage(CXLed& led, int mode) {
    led.SetIcons(PanelImage(RelayModeImage(mode)));
    led.SetState(1);
}

void ShowBaud(CXLabel& label, const settings::_tagSTRUCT_SETTINGS& s) {
    // Bounded as the link bounds it, so that the label shows the rate the link uses.
    label.SetText(LinkSpeedText(monitor::ConnectionSettingsFrom(s).IsTcp(), settings::BaudIndex(s)));
}

}  // namespace qav::panel
