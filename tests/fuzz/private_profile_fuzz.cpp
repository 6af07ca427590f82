// The private-profile reader and writer on any file content: reads never fail oddly, and a value written is
// the value read back.
#include <cstdlib>

#include "fuzz_file.h"
#include "private_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::filesystem::path& file = qav::fuzz::InputFile("fuzz.INI", data, size);
    for (const char* section : {"settings", "Window", ""}) {
        qav::platform::ReadProfileString(file, section, "system");
    }
    if (!qav::platform::WriteProfileString(file, "settings", "system", "ABCD")) {
        std::abort();
    }
    if (qav::platform::ReadProfileString(file, "settings", "system") != "ABCD") {
        std::abort();
    }
    return 0;
}
