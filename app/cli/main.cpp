// qav510: the relay's parameters, clock and identity from the command line (see qav510 --help).
#include "tool.h"

int main(int argc, char** argv) {
    return qav::cli::RunTool({argv + 1, argv + argc});
}
