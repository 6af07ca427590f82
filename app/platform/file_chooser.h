// The one way the program asks the operator for a file to save or open, so that tests can answer.
#pragma once

#include <QString>
#include <optional>

namespace qav::platform {

struct FileRequest {
    QString filter;         // "Файл настроек КАВ-510 (*.qav510)"
    QString defaultSuffix;  // "qav510", added to a name typed without it
    QString proposedName;   // empty: none
};

// Implementations: the desktop's file dialog (with the overwrite question for saving), and scripted ones in
// tests. Nothing when the operator cancels.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<QString> SaveFile(const FileRequest& request) = 0;
    virtual std::optional<QString> OpenFile(const FileRequest& request) = 0;
};

}  // namespace qav::platform
