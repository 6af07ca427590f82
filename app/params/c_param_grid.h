// The property grid of the parameter editor: a name column and a value column, the catalogue's groups as
// collapsible headings, a description area below. Values that differ from the factory default are bold; rows
// changed and not yet in the relay (written or read) have bold red names; read-only rows are grey; a value
// outside its row's limits (loaded from a file) is marked so that it is seen before it is written. The value
// is edited in place and refused with the range message when it is outside the limits.
#pragma once

#include <QTreeWidget>
#include <QWidget>

#include "parameter_set.h"
#include "prompt.h"

namespace qav::params {

class CParamDescription;
class ParamValueDelegate;

class CParamGrid : public QWidget {
    Q_OBJECT
public:
    // `set` outlives the grid; its row observer is taken by the grid. Changes made on other threads are
    // shown through queued calls.
    CParamGrid(ParameterSet& set, platform::Prompt& prompt, QWidget* parent = nullptr);
    ~CParamGrid() override;

    void ExpandAll();
    void CollapseAll();

    QTreeWidget* Tree() const { return tree_; }
    // The item of a parameter row.
    QTreeWidgetItem* Item(int32_t reg) const;
    // Opens the in-place editor of a row's value.
    void EditValue(int32_t reg);
    // The register whose description the area below shows; 0 when none.
    int32_t DescribedRow() const;
    CParamDescription* Description() const { return description_; }

protected:
    // The name column takes 80 % of the width.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void RefreshRow(int32_t reg);

    ParameterSet& set_;
    QTreeWidget* tree_;
    CParamDescription* description_;
    ParamValueDelegate* delegate_;
    std::vector<QTreeWidgetItem*> items_;  // by register - 150
};

}  // namespace qav::params
