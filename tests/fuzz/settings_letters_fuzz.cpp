// The settings record's letters: any text decodes to nothing or to a record that encodes back to the same
// text, and every stored field is used safely whatever its value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings_store.h"
#include "settings_use.h"

// A decode that rejects the text ends the run here: only accepted text has further rules to hold.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view letters(reinterpret_cast<const char*>(data), size);
    const auto record = qav::settings::DecodeSettings(letters);
    if (!record) {
        return 0;
    }
    // Encoding the decoded record must give back the very same letters, so every accepted text has
    // exactly one spelling; a mismatch aborts and the fuzzer keeps the input.
    if (qav::settings::EncodeSettings(*record) != letters) {
        std::abort();
    }
    using namespace qav::settings;
    // Every stored field is read through its accessor on whatever values the letters put there,
    // the indexed ones at index 0.
    const int64_t values[] = {DevAddress(*record),
                              TcpPort(*record),
                              Retries(*record),
                              BaudIndex(*record),
                              DataBitsIndex(*record),
                              ParityIndex(*record),
                              StopBitsIndex(*record),
                              Protocol(*record),
                              Theme(*record),
                              LineWidth(*record),
                              PowerView(*record, 0),
                              ChartChannel(*record, 0),
                              RecordIntervalSeconds(*record),
                              RefreshIntervalSeconds(*record),
                              Timeout(*record),
                              static_cast<int64_t>(PortText(*record).size()),
                              static_cast<int64_t>(PasswordText(*record).size())};
    // Folding the results into a volatile keeps every accessor call from being dropped as unused.
    volatile int64_t sink = 0;
    for (const int64_t value : values) {
        sink = sink ^ value;
    }
    return 0;
}
