// The description area below the parameter grid: the row's name and its limits in bold, then its description,
// word-wrapped and always whole. It keeps the height of six lines and scrolls when a description is longer.
#pragma once

#include <QLabel>
#include <QScrollArea>

#include "parameter_set.h"

namespace qav::params {

class CParamDescription : public QScrollArea {
public:
    CParamDescription(const ParameterSet& set, QWidget* parent);

    // 0 shows nothing.
    void SetRow(int32_t reg);
    int32_t Row() const { return reg_; }
    // The whole text shown, for the tests.
    QLabel* Text() const { return text_; }

private:
    const ParameterSet& set_;
    QLabel* text_;
    int32_t reg_ = 0;
};

}  // namespace qav::params
