// The About box.
#include "about_dlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "QAV508DLL.h"
#include "about_texts.h"
#include "cx_label.h"
#include "cx_led.h"
#include "help_file.h"
#include "help_opener.h"
#include "panel_images.h"
#include "qt_color.h"
#include "settings_use.h"
#include "system_info.h"

namespace qav::panel {

namespace {

// The two colours the box is painted with.
struct Colours {
    QColor text;
    QColor back;
};

// Theme 1 takes the settings' pair, otherwise the system's button face and window text.
Colours ThemeColours(const settings::_tagSTRUCT_SETTINGS& settings, const QPalette& system) {
    if (settings::Theme(settings) == 1) {
        return {controls::FromColorRef(settings.nColorText), controls::FromColorRef(settings.nColorBack)};
    }
    return {system.color(QPalette::WindowText), system.color(QPalette::Button)};
}

}  // namespace

// prompt_ is held by reference, so the Prompt passed in must outlive the dialog.
CAboutDlg::CAboutDlg(const settings::_tagSTRUCT_SETTINGS& settings, platform::Prompt& prompt, QWidget* parent,
                     const Maker& maker)
    : CQuietDialog(parent),
      prompt_(prompt),
      picture_(new QLabel(this)),
      title_(new controls::CXLabel(QStringLiteral("Панель управления КАВ-510"), this)),
      globes_{new controls::CXLed(this), new controls::CXLed(this)} {
    setWindowTitle(QStringLiteral("О Программе CPL_QAV510"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The theme's pair replaces the palette's Window and WindowText colours, and auto-fill makes
    // the whole box paint with the Window colour.
    const Colours colours = ThemeColours(settings, palette());
    QPalette themed = palette();
    themed.setColor(QPalette::Window, colours.back);
    themed.setColor(QPalette::WindowText, colours.text);
    setPalette(themed);
    setAutoFillBackground(true);

    // The title label receives the colours on its own, apart from the dialog's palette.
    title_->SetColors(colours.text, colours.back);
    title_->SetBold(true);
    title_->SetFontSize(12);
    // The screen's device pixel ratio is passed along with the picture request.
    picture_->setPixmap(ImagePixmap(ImageRole::About, devicePixelRatioF()));
    const controls::IconImage globe = PanelImage(ImageRole::Globe);
    // Both globes get the same icon, size and state.
    for (controls::CXLed* led : globes_) {
        led->setFixedSize(globe.size);
        led->LoadIcons(globe, {});
        led->SetState(1);
    }

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(globes_[0]);
    titleRow->addWidget(title_, 1);
    titleRow->addWidget(globes_[1]);

    auto* texts = new QVBoxLayout;
    texts->addLayout(titleRow);
    texts->addWidget(
        new QLabel(QStringLiteral("Программа контроля и управления\nреле защиты двигателя КАВ-510"), this));
    texts->addWidget(new QLabel(FirmwareRangeText(dll_nVerMinor, dll_nVerMajor), this));
    texts->addWidget(new QLabel(ProgramVersionText(CurrentProgramVersion()), this));
    // The maker's name and site lines appear only when non-empty.
    if (!maker.name.isEmpty()) {
        texts->addWidget(new QLabel(maker.name, this));
    }
    if (!maker.site.isEmpty()) {
        auto* link =
            new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(QUrl::fromUserInput(maker.site).toString(), maker.site.toHtmlEscaped()),
                       this);
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // The label does not open links itself, so the activated URL is handed to
        // QDesktopServices, which opens it with the system's handler.
        connect(link, &QLabel::linkActivated, this,
                [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
        texts->addWidget(link);
    }
    texts->addStretch();

    QPushButton* ok = Button(QStringLiteral("OK"));
    QPushButton* help = Button(QStringLiteral("Справка"));
    QPushButton* system = Button(QStringLiteral("Системная Инф."));
    connect(ok, &QPushButton::clicked, this, &CAboutDlg::accept);
    connect(help, &QPushButton::clicked, this, &CAboutDlg::OpenGuide);
    connect(system, &QPushButton::clicked, this, &CAboutDlg::ShowSystemInformation);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(help);
    buttons->addWidget(system);

    auto* body = new QHBoxLayout;
    body->addWidget(picture_, 0, Qt::AlignTop);
    body->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CAboutDlg::keyPressEvent(QKeyEvent* event) {
    // F1 does what the help button does; every other key goes to the base dialog.
    if (event->key() == Qt::Key_F1) {
        OpenGuide();
        event->accept();
        return;
    }
    CQuietDialog::keyPressEvent(event);
}

void CAboutDlg::OpenGuide() {
    const QUrl guide = HelpFileUrl(ProgramFolder());
    // An empty URL leaves the box open and does nothing.
    if (guide.isEmpty()) {
        return;
    }
    // The guide's viewer is a window of its own, which this modal box would keep from taking any input, and
    // could hide behind: the box goes first.
    accept();
    // With qApp as the context the call still runs after this dialog is closed or destroyed, and
    // the zero delay defers it until the current event is done.
    QTimer::singleShot(0, qApp, [guide] { OpenHelpAt(guide); });
}

void CAboutDlg::ShowSystemInformation() {
    // The information appears through the prompt the box was given, on top of the still-open About
    // box.
    prompt_.Ask(SystemInformationBox(CurrentSystemFacts()));
}

}  // namespace qav::panel
