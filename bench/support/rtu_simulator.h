// The link library's serial link opened on a simulator's pseudo-terminal as the line benchmarks use it:
// Modbus RTU, 19200 bit/s, 8 data bits, no parity, 2 stop bits.
#pragma once

#include <cstdio>
#include <string>

#include "QAV508DLL.h"
#include "sim_process.h"

namespace qav::bench {

// False, with a line on standard error, when the port cannot be opened or set up.
inline bool OpenRtuLink(const test::SimProcess& sim) {
    DLL_SetIOProtocol(0);
    DLL_SetIOTimeout(500);
    const std::u16string path(sim.SerialPath().begin(), sim.SerialPath().end());
    if (COM_Open(path.c_str()) != 0 || COM_Setup(1, 1, 0, 1) != 0) {
        std::fprintf(stderr, "cannot open the simulator's port\n");
        return false;
    }
    return true;
}

}  // namespace qav::bench
