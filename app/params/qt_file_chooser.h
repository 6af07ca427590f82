// The FileChooser of the running program: QFileDialog, owned by a window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "file_chooser.h"

namespace qav::params {

class QtFileChooser final : public platform::FileChooser {
public:
    explicit QtFileChooser(QWidget* owner) : owner_(owner) {}
    std::optional<QString> SaveFile(const platform::FileRequest& request) override;
    std::optional<QString> OpenFile(const platform::FileRequest& request) override;

private:
    QPointer<QWidget> owner_;
};

}  // namespace qav::params
