// All-or-nothing replacement of a file.
#include "atomic_file.h"

#include "output_file.h"

namespace qav::platform {

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content) {
    OutputFile output(file);
    return output.IsOpen() && output.Write(content) && output.Commit();
}

}  // namespace qav::platform
