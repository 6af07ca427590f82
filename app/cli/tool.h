// The whole tool: the command line in, the exit status out.
#pragma once

#include <string>
#include <vector>

namespace qav::cli {

// `args` without the program name.
int RunTool(const std::vector<std::string>& args);

}  // namespace qav::cli
