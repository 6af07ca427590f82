/*
 * Shows the parameter set as a two-column tree of groups and rows, with in-place editing and the
 * description area below. Build creates one item per catalogue row and keeps it in items_ by
 * register, and RefreshRow repaints a row from the set. The set's row observer reaches RefreshRow
 * through OnUiThread whenever a row changes. ParamValueDelegate edits values: a combo box for rows
 * whose description lists meanings, otherwise a line edit whose text goes to ParameterSet::Edit,
 * answered by a range message or a consent question through the prompt.
 */
#include "c_param_grid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include "c_param_description.h"
#include "grid_colours.h"
#include "row_roles.h"
#include "ui_thread.h"
#include "value_meanings.h"

namespace qav::params {

namespace {

// Both cells of a parameter row carry its register under this role; group headings carry none, and
// that is how the code tells them apart.
constexpr int kRegisterRole = Qt::UserRole;

// The value, with its meaning beside it where the row's description lists one.
QString ValueCellText(const ParameterSet& set, int32_t reg) {
    const int32_t value = set.RegisterValue(reg);
    // The first meaning whose value equals the register's value wins; with no match the plain
    // value text is shown.
    for (const ValueMeaning& meaning : ValueMeanings(*set.Catalogue().Find(reg))) {
        if (meaning.value == value) {
            return MeaningItemText(meaning);
        }
    }
    return set.ValueText(reg);
}

int32_t RegisterOf(const QModelIndex& index) {
    const QVariant reg = index.data(kRegisterRole);
    // Headings give 0, the value every caller treats as no parameter.
    return reg.isValid() ? reg.toInt() : 0;
}

}  // namespace

// Paints the grid's lines, shows the tooltip of a name that does not fit, and runs the in-place edit of a
// value with its range check.
class ParamValueDelegate : public QStyledItemDelegate {
public:
    ParamValueDelegate(ParameterSet& set, platform::Prompt& prompt, QObject* parent)
        : QStyledItemDelegate(parent), set_(set), prompt_(prompt) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(GridColours().lines);
        // Every cell draws its bottom line; the vertical divider after the name is drawn only on
        // parameter rows, so headings spanning both columns stay undivided.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        if (index.column() == 0 && RegisterOf(index) != 0) {
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        }
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        const int32_t reg = RegisterOf(index);
        // Only the value cell of a parameter row gets an editor; nullptr leaves headings and names
        // uneditable.
        if (index.column() != 1 || reg == 0) {
            return nullptr;
        }
        const std::vector<ValueMeaning> meanings = ValueMeanings(*set_.Catalogue().Find(reg));
        if (!meanings.empty()) {
            auto* choice = new QComboBox(parent);
            for (const ValueMeaning& meaning : meanings) {
                choice->addItem(MeaningItemText(meaning), meaning.value);
            }
            // The list shows the meanings whole, wider than the value column where it must.
            choice->view()->setMinimumWidth(choice->view()->sizeHintForColumn(0) + 24);
            // The register travels on the editor as a property, because Accept and ChoiceMade
            // receive only the widget.
            choice->setProperty("reg", reg);
            // activated fires on the user's pick and not on the setCurrentIndex in setEditorData,
            // so opening the box commits nothing.
            connect(choice, &QComboBox::activated, this, &ParamValueDelegate::ChoiceMade);
            return choice;
        }
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setProperty("reg", reg);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const int32_t reg = RegisterOf(index);
        if (auto* choice = qobject_cast<QComboBox*>(editor)) {
            // findData gives -1 when the current value has no listed meaning, leaving the box
            // without a selection.
            choice->setCurrentIndex(choice->findData(set_.RegisterValue(reg)));
            return;
        }
        static_cast<QLineEdit*>(editor)->setText(set_.ValueText(reg));
    }

    // The value lives in the parameter set, which the edit has already updated.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip && index.column() == 0) {
            const QString name = index.data(Qt::DisplayRole).toString();
            const QFont font = index.data(Qt::FontRole).value<QFont>();
            // The tooltip appears only when the name plus 8 pixels is wider than its cell;
            // returning true also keeps the view's default tooltip away.
            if (QFontMetrics(font).horizontalAdvance(name) + 8 > option.rect.width()) {
                QToolTip::showText(event->globalPos(), name, view);
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor == nullptr) {
            return QStyledItemDelegate::eventFilter(object, event);
        }
        // Return, Enter and Tab commit the text, and so does losing the focus, which is how
        // clicking elsewhere ends an edit.
        const bool commitKey =
            event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                                  static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter ||
                                                  static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab);
        if (!commitKey && event->type() != QEvent::FocusOut) {
            return QStyledItemDelegate::eventFilter(object, event);
        }
        // The prompt opened from Accept takes the focus and sends a FocusOut back here while
        // Accept is still running; without this check that event would run Edit a second time.
        if (messageShown_) {
            return true;  // the range message took the focus: the edit waits for it
        }
        // The editor closes only when Accept takes the text; the event is consumed either way, so
        // the base delegate neither commits nor closes on its own.
        if (Accept(editor, editor->text())) {
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        return true;
    }

private:
    // A meaning chosen from the drop-down list: taken as if its number had been typed.
    void ChoiceMade() {
        auto* choice = qobject_cast<QComboBox*>(sender());
        if (choice == nullptr || messageShown_) {
            return;
        }
        // The box closes after a pick whatever Edit returned; only the line edit stays open on a
        // range error.
        Accept(choice, QString::number(choice->currentData().toInt()));
        emit closeEditor(choice, QAbstractItemDelegate::NoHint);
    }

    // The range check, and the question before an action is set; false keeps the editor open.
    bool Accept(QWidget* editor, const QString& text) {
        const int32_t reg = editor->property("reg").toInt();
        const EditResult result = set_.Edit(reg, text);
        // NeedsConsent applies nothing yet: the same text is edited again with consent only after
        // a Yes, and the editor closes either way.
        if (result == EditResult::NeedsConsent) {
            messageShown_ = true;
            const bool agreed = prompt_.Ask(ActionQuestion(reg)) == platform::PromptAnswer::Yes;
            messageShown_ = false;
            if (agreed) {
                set_.Edit(reg, text, true);
            }
            return true;
        }
        // Every result other than OutOfRange counts as accepted and closes the editor.
        if (result != EditResult::OutOfRange) {
            return true;
        }
        // After the range message the focus returns to the editor, and false keeps it open with
        // the rejected text so it can be corrected.
        messageShown_ = true;
        prompt_.Ask({set_.RangeMessage(reg), QStringLiteral("CPL_QAV510"), platform::PromptIcon::None,
                     platform::PromptButtons::Ok, 0, true});
        messageShown_ = false;
        editor->setFocus();
        return false;
    }

    ParameterSet& set_;
    platform::Prompt& prompt_;
    bool messageShown_ = false;
};

CParamGrid::CParamGrid(ParameterSet& set, platform::Prompt& prompt, QWidget* parent)
    : QWidget(parent),
      set_(set),
      tree_(new QTreeWidget(this)),
      description_(new CParamDescription(set, this)),
      delegate_(new ParamValueDelegate(set, prompt, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tree_, 1);
    layout->addWidget(description_);

    const GridColours colours;
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    tree_->setHeaderHidden(true);
    tree_->setItemDelegate(delegate_);
    // Editing starts on a double click, on a click on the selected item or on the edit key; the
    // itemClicked connection below adds a single click on a value cell.
    tree_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed);
    tree_->setTextElideMode(Qt::ElideRight);
    tree_->setUniformRowHeights(true);
    tree_->setFrameShape(QFrame::Box);
    tree_->header()->setStretchLastSection(true);
    QPalette p = tree_->palette();
    p.setColor(QPalette::Base, colours.background);
    p.setColor(QPalette::AlternateBase, colours.background);
    p.setColor(QPalette::Text, colours.text);
    tree_->setPalette(p);
    tree_->setStyleSheet(QStringLiteral("QTreeView { border: 1px solid %1; }").arg(colours.lines.name()));

    // Watching the viewport lets eventFilter resize the name column whenever the visible width
    // changes.
    tree_->viewport()->installEventFilter(this);
    Build();
    // The description follows the current item; a null item, or a heading whose missing register
    // data reads as 0, clears it.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        description_->SetRow(item == nullptr ? 0 : item->data(0, kRegisterRole).toInt());
    });
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 1 && (item->flags() & Qt::ItemIsEditable)) {
            tree_->editItem(item, 1);
        }
    });
    // Row changes reported by the set reach RefreshRow through OnUiThread, so the items are
    // updated on the user-interface thread.
    set_.SetRowObserver(
        [this](int32_t reg) { controls::OnUiThread(this, [this, reg] { RefreshRow(reg); }); });
}

CParamGrid::~CParamGrid() {
    // The observer captures this, so it is cleared before the grid goes, which keeps the set from
    // calling into a destroyed widget.
    set_.SetRowObserver({});
}

void CParamGrid::Build() {
    const GridColours colours;
    const ParameterCatalogue& catalogue = set_.Catalogue();
    // One slot per register from kFirstParameter on; slots of registers without a row stay null,
    // and Item then returns null for them.
    items_.assign(static_cast<std::size_t>(kParameterCount), nullptr);
    QFont groupFont = font();
    groupFont.setBold(true);
    for (const ParameterGroup& group : catalogue.Groups()) {
        auto* heading = new QTreeWidgetItem(tree_);
        heading->setText(0, QString::fromUtf8(group.name.data(), static_cast<qsizetype>(group.name.size())));
        heading->setFirstColumnSpanned(true);
        heading->setFlags(Qt::ItemIsEnabled);
        heading->setFont(0, groupFont);
        for (int column = 0; column < 2; ++column) {
            heading->setBackground(column, colours.groupBackground);
            heading->setForeground(column, colours.groupText);
        }
        for (const ParameterDef& def : catalogue.RowsOf(group)) {
            auto* item = new QTreeWidgetItem(heading);
            item->setData(0, kRegisterRole, def.reg);
            item->setData(1, kRegisterRole, def.reg);
            // A read-only row can still be made current, to read its description; it is only never edited.
            item->setFlags(def.editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                        : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The slot is the register's offset from kFirstParameter, the same arithmetic Item
            // uses to find it again.
            items_[static_cast<std::size_t>(def.reg - kFirstParameter)] = item;
            // Each row is filled as soon as it exists, so the tree is complete before the row
            // observer is connected.
            RefreshRow(def.reg);
        }
        heading->setExpanded(group.InitiallyExpanded());
    }
}

QTreeWidgetItem* CParamGrid::Item(int32_t reg) const {
    // Registers outside kFirstParameter..kLastParameter give null without touching items_, so
    // RefreshRow and EditValue ignore them.
    return reg < kFirstParameter || reg > kLastParameter
               ? nullptr
               : items_[static_cast<std::size_t>(reg - kFirstParameter)];
}

void CParamGrid::RefreshRow(int32_t reg) {
    QTreeWidgetItem* item = Item(reg);
    if (item == nullptr) {
        return;
    }
    const GridColours colours;
    const bool changed = set_.Changed(reg);
    QFont nameFont = font();
    // A changed row has a bold name in its own colour; the value turns bold when it differs from
    // the default.
    nameFont.setBold(changed);
    item->setText(0, set_.DisplayName(reg));
    item->setFont(0, nameFont);
    // Read-only rows use their own text colour in both cells, though a changed name still takes
    // the changed colour.
    const QColor text = set_.Catalogue().Find(reg)->editable ? colours.text : colours.readOnlyText;
    item->setForeground(0, changed ? colours.changedName : text);
    QFont valueFont = font();
    valueFont.setBold(set_.DiffersFromDefault(reg));
    item->setText(1, ValueCellText(set_, reg));
    item->setFont(1, valueFont);
    item->setForeground(1, text);
    const bool outside = set_.OutOfRange(reg);
    // An out-of-range value gets a coloured background and a tooltip with the limits; the empty
    // brush and tooltip remove both once the value is back in range.
    item->setBackground(1, outside ? QBrush(colours.outOfRange) : QBrush());
    item->setToolTip(1, outside
                            ? QStringLiteral("Значение вне допустимых пределов: %1").arg(set_.LimitsText(reg))
                            : QString());
    // The description is rebuilt only for the current row, since a refresh can change that row's
    // name or limits.
    if (tree_->currentItem() == item) {
        description_->SetRow(reg);
    }
}

void CParamGrid::ExpandAll() {
    tree_->expandAll();
}

void CParamGrid::CollapseAll() {
    tree_->collapseAll();
}

void CParamGrid::EditValue(int32_t reg) {
    if (QTreeWidgetItem* item = Item(reg)) {
        // The heading is expanded first, so the row is visible before it is scrolled to and
        // edited.
        item->parent()->setExpanded(true);
        tree_->scrollToItem(item);
        // Making column 1 current puts the focus on the value cell that editItem then opens.
        tree_->setCurrentItem(item, 1);
        tree_->editItem(item, 1);
    }
}

int32_t CParamGrid::DescribedRow() const {
    return description_->Row();
}

bool CParamGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_->viewport() && event->type() == QEvent::Resize) {
        // The name column keeps 80% of the viewport and the value column stretches over the rest:
        // a 500-pixel viewport gives 400 pixels to the names.
        tree_->setColumnWidth(0, tree_->viewport()->width() * 8 / 10);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qav::params
