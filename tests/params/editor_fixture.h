// The parameter editor with scripted boxes and file dialogs, for the editor's tests.
#pragma once

#include <QPushButton>
#include <deque>
#include <optional>
#include <vector>

#include "c_sett_dev_dlg.h"
#include "file_chooser.h"
#include "scripted_prompt.h"

namespace qav::test {

using params::CSettDevDlg;
using params::RelayTarget;

// Answers the file dialogs from a list of names; an empty name cancels.
class ScriptedFiles final : public platform::FileChooser {
public:
    // Both dialog kinds take their answer from the same `names` queue, so a test lists the answers
    // in the order the editor will open the dialogs, whether it saves or opens.
    std::optional<QString> SaveFile(const platform::FileRequest& request) override { return Next(request); }
    std::optional<QString> OpenFile(const platform::FileRequest& request) override { return Next(request); }

    // Consumed front first, one entry per dialog. An empty entry cancels that dialog and is used
    // up. Once the queue is empty, every later dialog is cancelled.
    std::deque<QString> names;
    // Every request is recorded in call order, including the cancelled ones.
    std::vector<platform::FileRequest> requests;

private:
    // For example, names {"a", "", "b"} give "a", then a cancel, then "b", then a cancel on every
    // later call.
    std::optional<QString> Next(const platform::FileRequest& request) {
        requests.push_back(request);
        if (names.empty() || names.front().isEmpty()) {
            if (!names.empty()) {
                names.pop_front();
            }
            return std::nullopt;
        }
        QString name = names.front();
        names.pop_front();
        return name;
    }
};

inline platform::PromptRequest Info(const char* text) {
    return {QString::fromUtf8(text), QStringLiteral("Параметры КАВ-510"), platform::PromptIcon::Information};
}

struct Editor {
    // `target` is captured by value, so the dialog's callback returns the same target on every
    // call.
    explicit Editor(bool online, RelayTarget target = {}, int32_t firmware = 15)
        : dialog(
              firmware, online, [target] { return target; }, prompt, files) {}

    // Looks the button up by object name; the result is null if no such button exists.
    QPushButton* Button(const char* name) { return dialog.findChild<QPushButton*>(QLatin1String(name)); }

    // `prompt` and `files` are declared before `dialog`, so they are constructed before the dialog
    // is given references to them.
    test::ScriptedPrompt prompt;
    ScriptedFiles files;
    CSettDevDlg dialog;
};

}  // namespace qav::test
