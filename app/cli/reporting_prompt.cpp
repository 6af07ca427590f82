#include "reporting_prompt.h"

#include "cli_output.h"

namespace qav::cli {

platform::PromptAnswer ReportingPrompt::Ask(const platform::PromptRequest& request) {
    ++reports_;
    PrintMessage(request.text);
    const auto answers = platform::AnswersOf(request.buttons);
    for (const platform::PromptAnswer go : {platform::PromptAnswer::Continue, platform::PromptAnswer::Ok}) {
        if (std::find(answers.begin(), answers.end(), go) != answers.end()) {
            return go;
        }
    }
    // A question the tool has no flag for is not agreed to.
    return answers.back();
}

}  // namespace qav::cli
