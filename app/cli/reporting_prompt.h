// The boxes of the shared logic units, as the tool answers them without asking: the text goes to standard
// error, and a failed row of a bulk command is continued, so that every other row is still done.
#pragma once

#include <algorithm>
#include <atomic>

#include "prompt.h"

namespace qav::cli {

class ReportingPrompt final : public platform::Prompt {
public:
    platform::PromptAnswer Ask(const platform::PromptRequest& request) override;

    // How many boxes were reported.
    int Reports() const { return reports_; }

private:
    std::atomic<int> reports_{0};
};

}  // namespace qav::cli
