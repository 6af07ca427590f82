/*
 * Checks how the panel is sized and placed in dialog units. The first tests cover the conversion
 * itself: unit rectangles and sizes are turned into pixels for a font's dialog base, and a font is
 * chosen so that a window of given units fits a given screen size. PanelElements, the static
 * table, is then checked for unique control numbers, texts where each kind needs them, and
 * rectangles inside the design area. The other tests build a real panel through Shown. CheckRoom
 * walks it group by group, using LaidOut for the children and RoomOf for the usable area, and each
 * text is measured with its widget's own font metrics.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <memory>

#include "c_icon_button.h"
#include "cx_label.h"
#include "cx_led.h"
#include "dialog_units.h"
#include "panel_geometry.h"
#include "panel_layout.h"
#include "panel_setup.h"
#include "settings_record.h"
#include "window_fit.h"

namespace qav::panel {
namespace {

TEST(DialogUnits, EdgesAreConvertedAndRoundedOnTheirOwn) {
    // An 8-point dialog font of 6 x 13 pixels: 1.5 pixels across and 1.625 down per unit.
    const DialogBase base{6, 13};
    struct Case {
        QRect units;
        QRect pixels;
    };
    // Width and height come from the rounded edges, not from the rounded size. In the second case,
    // 114 units down is 185.25 pixels, yet the height is 189 - 3 = 186. In the third, 10 units is
    // 16.25 pixels, but the bottom at 19.5 rounds to 20, so the height is 20 - 3 = 17.
    const Case cases[] = {
        {{0, 0, 679, 430}, {0, 0, 1019, 699}},  // 1018.5 and 698.75 round up
        {{8, 2, 135, 114}, {12, 3, 203, 186}},  // right edge 214.5 -> 215, bottom 188.5 -> 189
        {{143, 2, 8, 10}, {215, 3, 12, 17}},    // starts where the one above ends
        {{1, 1, 1, 1}, {2, 2, 1, 1}},           // 1.5 -> 2, 1.625 -> 2, right 3, bottom 3.25 -> 3
    };
    // The streamed corner identifies the failing case, since every case runs even after one fails.
    for (const auto& [units, pixels] : cases) {
        EXPECT_EQ(MapDialogRect(units, base), pixels) << units.x() << "," << units.y();
    }
    // A size is mapped like a rectangle at the origin, so it must agree with the first case.
    EXPECT_EQ(MapDialogSize(QSize(679, 430), base), QSize(1019, 699));
}

TEST(DialogUnits, TheLayoutGrowsWithTheFont) {
    QFont small;
    small.setPointSize(8);
    QFont large = small;
    large.setPointSize(16);
    // The same design area under an 8-point and a 16-point font; the 0.25 tolerance on the ratio
    // allows for fonts whose metrics do not scale exactly.
    const QSize a = MapDialogSize(kPanelDesignUnits, DialogBaseOf(small));
    const QSize b = MapDialogSize(kPanelDesignUnits, DialogBaseOf(large));
    EXPECT_NEAR(static_cast<double>(b.width()) / a.width(), 2.0, 0.25);
    EXPECT_NEAR(static_cast<double>(b.height()) / a.height(), 2.0, 0.25);
    // The vertical base is the font's full line height, which the 13-pixel base above turns into
    // 1.625 pixels per unit.
    EXPECT_EQ(DialogBaseOf(small).y, QFontMetrics(small).height());
}

// A window in dialog units takes the largest font that fits the screen: smaller than designed on a small
// screen, larger on a large one, never past the screen.
TEST(DialogUnits, AFontFittingTheScreen) {
    QFont designed;
    designed.setPointSize(9);
    const QSize units(594, 430);
    const QSize natural = MapDialogSize(units, DialogBaseOf(designed));
    // Eighty percent of the natural size forces the chosen font below the designed 9 points.
    const QSize small = natural * 0.8;
    const QFont shrunk = FontFittingUnits(designed, units, small);
    EXPECT_LT(shrunk.pointSizeF(), 9.0);
    const QSize shrunkSize = MapDialogSize(units, DialogBaseOf(shrunk));
    EXPECT_LE(shrunkSize.width(), small.width());
    EXPECT_LE(shrunkSize.height(), small.height());
    // One quarter point more must overflow in at least one direction, so the result is the largest
    // fit at that step.
    QFont larger = shrunk;
    larger.setPointSizeF(shrunk.pointSizeF() + 0.25);
    const QSize next = MapDialogSize(units, DialogBaseOf(larger));
    EXPECT_TRUE(next.width() > small.width() || next.height() > small.height()) << "the largest that fits";

    // With more room than needed the font grows, but it stays at or below 18 points, twice the
    // design.
    const QFont grown = FontFittingUnits(designed, units, natural * 1.5);
    EXPECT_GT(grown.pointSizeF(), 9.0);
    EXPECT_LE(grown.pointSizeF(), 18.0);
    EXPECT_EQ(FontFittingUnits(designed, units, natural * 10).pointSizeF(), 18.0) << "at most twice";
    // A 10 x 10 screen fits nothing, and the font stops at 6 points rather than shrinking further.
    EXPECT_EQ(FontFittingUnits(designed, units, QSize(10, 10)).pointSizeF(), 6.0) << "never unreadable";
}

TEST(PanelGeometry, EveryControlNumberAppearsOnce) {
    QSet<int> ids;
    for (const PanelElement& e : PanelElements()) {
        // A number of 0 means the element has no control number, so several elements may share it;
        // any other number must appear only once.
        if (e.id != 0) {
            EXPECT_FALSE(ids.contains(e.id)) << e.id;
            ids.insert(e.id);
        }
        const bool hasText = e.text != nullptr;
        // Exactly these kinds must carry text, and every other kind must leave it null.
        const bool needsText = e.kind == ElementKind::Group || e.kind == ElementKind::Frame ||
                               e.kind == ElementKind::Caption || e.kind == ElementKind::Value ||
                               e.kind == ElementKind::Button;
        EXPECT_EQ(hasText, needsText) << e.id << " " << (e.text ? e.text : "");
        EXPECT_TRUE(QRect(QPoint(0, 0), kPanelDesignUnits).contains(e.rect)) << e.id;
    }
    // 81 distinct nonzero control numbers in all.
    EXPECT_EQ(ids.size(), 81);
}

// The panel as the window shows it, in the offscreen platform's dialog font.
struct Shown {
    QWidget content;
    std::unique_ptr<PanelLayout> layout;
    // content is built before the layout. Since layout is declared after it, the layout is
    // destroyed first, before the widget it filled.
    Shown() {
        layout = std::make_unique<PanelLayout>(content);
        InitialiseControls(content, layout->Controls(), settings::DefaultSettings());
    }
};

// Names a widget in failure messages by its visible text where the type has one, otherwise by its
// class name.
QString NameOf(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        return label->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
        return group->title();
    }
    if (const auto* value = qobject_cast<const CXLabel*>(w)) {
        return value->Text();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        return button->text();
    }
    return QString::fromUtf8(w->metaObject()->className());
}

// Where a group's children may go: below its title, inside its frame.
QRect RoomOf(const QWidget& parent) {
    const auto* group = qobject_cast<const QGroupBox*>(&parent);
    // A plain widget offers its whole rectangle.
    if (group == nullptr) {
        return parent.rect();
    }
    // The title's rectangle is asked of the current style, so the room follows whatever style the
    // tests run under.
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect title =
        group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    // One pixel is kept free at the left, right and bottom, and the room starts on the row after
    // the title's last.
    return parent.rect().adjusted(1, title.bottom() + 1, -1, -1);
}

// The widgets the layout made: the panel's children and, inside groups and frames, theirs.
QList<QWidget*> LaidOut(QWidget& parent) {
    QList<QWidget*> widgets;
    // Only direct children are listed; CheckRoom recurses into groups itself.
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        widgets << child;
    }
    return widgets;
}

void CheckRoom(QWidget& parent) {
    const QRect room = RoomOf(parent);
    const QList<QWidget*> children = LaidOut(parent);
    for (int i = 0; i < children.size(); ++i) {
        const QWidget* child = children[i];
        EXPECT_TRUE(room.contains(child->geometry()))
            << NameOf(child).toStdString() << " does not fit in " << NameOf(&parent).toStdString();
        for (int j = i + 1; j < children.size(); ++j) {
            const QWidget* other = children[j];
            // The one permitted overlap is an icon button listed before an LED among the same
            // siblings; an LED listed before a button is still checked.
            const bool motorArea =
                qobject_cast<const CIconButton*>(child) && qobject_cast<const CXLed*>(other);
            if (!motorArea) {
                EXPECT_FALSE(child->geometry().intersects(other->geometry()))
                    << NameOf(child).toStdString() << " overlaps " << NameOf(other).toStdString();
            }
        }
        // Frames are group boxes too, so their children are checked against their own room below
        // their own title.
        if (qobject_cast<const QGroupBox*>(child)) {
            CheckRoom(*children[i]);
        }
    }
}

TEST(PanelGeometry, NothingOverlapsOrLeavesItsGroup) {
    Shown panel;
    // The content must already have the layout's design size before its children are checked
    // against it.
    EXPECT_EQ(panel.content.size(), panel.layout->DesignSize());
    CheckRoom(panel.content);
}

TEST(PanelGeometry, TextsFitTheirPlaces) {
    Shown panel;
    for (const QLabel* caption : panel.content.findChildren<QLabel*>()) {
        SCOPED_TRACE(caption->text().toStdString());
        // heightForWidth is the height the caption needs when wrapped at its present width.
        EXPECT_LE(caption->heightForWidth(caption->width()), caption->height());
        // Each word must fit a line by itself, because wrapping cannot break inside a word.
        for (const QString& word : caption->text().split(QRegularExpression("\\s"))) {
            EXPECT_LE(caption->fontMetrics().horizontalAdvance(word), caption->width());
        }
    }
    for (const CXLabel* value : panel.content.findChildren<CXLabel*>()) {
        SCOPED_TRACE(value->Text().toStdString());
        const QSize text = value->fontMetrics().boundingRect(QRect(), Qt::AlignHCenter, value->Text()).size();
        EXPECT_LE(text.width(), value->width());
        EXPECT_LE(text.height(), value->height());
    }
    for (const QPushButton* button : panel.content.findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_LE(button->sizeHint().width(), button->width());
        EXPECT_LE(button->sizeHint().height(), button->height());
    }
    for (const QGroupBox* group : panel.content.findChildren<QGroupBox*>()) {
        // The title must leave more than 8 pixels of the box's width unused.
        EXPECT_LT(group->fontMetrics().horizontalAdvance(group->title()), group->width() - 8)
            << group->title().toStdString();
    }
    for (const QComboBox* selector : panel.content.findChildren<QComboBox*>()) {
        EXPECT_LE(selector->sizeHint().height(), selector->height());
    }
    // The widest values a connected relay shows.
    const CXLabel* power = panel.layout->Controls().powerValue[0];
    // Sample values at the widest each field is checked against, measured in the field's own font.
    EXPECT_LE(power->fontMetrics().horizontalAdvance("99999.9 кВАр/ч"), power->width());
    const CXLabel* rate = panel.layout->Controls().rate;
    EXPECT_LE(rate->fontMetrics().horizontalAdvance("9999.99пар./сек"), rate->width());
    const CXLabel* status = panel.layout->Controls().linkStatus;
    EXPECT_LE(status->fontMetrics().horizontalAdvance("Нет связи, повтор через 30 с"), status->width());
    const CXLabel* share = panel.layout->Controls().replyShare;
    EXPECT_LE(share->fontMetrics().horizontalAdvance("Ответов: 100%"), share->width());
    const CXLabel* baud = panel.layout->Controls().baud;
    EXPECT_LE(baud->fontMetrics().horizontalAdvance("19200 бит/сек"), baud->width());
}

}  // namespace
}  // namespace qav::panel
