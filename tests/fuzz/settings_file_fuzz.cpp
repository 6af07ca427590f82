// The settings-file loader on any file content: a row the load leaves unmarked keeps its value, and the set
// saved back into the same file loads again as it was saved, for every row within its limits.
#include <cstdlib>

#include "fuzz_file.h"
#include "parameter_set.h"
#include "settings_file.h"

namespace {

// A save into the process's own file never fails, so no box may be asked.
class NoPrompt : public qav::platform::Prompt {
public:
    qav::platform::PromptAnswer Ask(const qav::platform::PromptRequest&) override { std::abort(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace qav::params;
    const std::filesystem::path& file = qav::fuzz::InputFile("fuzz.qav510", data, size);
    constexpr int32_t kFirmware = 15;
    const ParameterSet factory(kFirmware);
    ParameterSet loaded(kFirmware);
    LoadSettingsFile(loaded, file);
    for (const ParameterDef& def : loaded.Catalogue().Rows()) {
        if (!loaded.Changed(def.reg) && loaded.RegisterValue(def.reg) != factory.RegisterValue(def.reg)) {
            std::abort();
        }
    }

    if (!loaded.AnyChanged()) {
        return 0;  // the factory set saved back says nothing of the loader, and a save is slow
    }
    NoPrompt prompt;
    if (!SaveSettingsFile(loaded, file, prompt)) {
        std::abort();
    }
    ParameterSet reloaded(kFirmware);
    LoadSettingsFile(reloaded, file);
    for (const ParameterDef& def : loaded.Catalogue().Rows()) {
        // Far outside its limits a tenths value is not kept exactly by the register conversion.
        if (!loaded.OutOfRange(def.reg) && reloaded.RegisterValue(def.reg) != loaded.RegisterValue(def.reg)) {
            std::abort();
        }
    }
    return 0;
}
