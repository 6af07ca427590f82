/* Reads the relay's identity over Modbus TCP from the relay at 127.0.0.1:PORT and checks it is the one the
 * library expects; prints it with the firmware range the library supports. Exit status 0 when it matches. */
#include <QAV508DLL.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: qav508dll-consumer PORT\n");
        return 2;
    }
    if (TCP_Open(u"127.0.0.1", atoi(argv[1])) != 0) {
        fprintf(stderr, "no connection\n");
        return 1;
    }
    uint8_t bytes[4];
    const int32_t result = MODBUS_Read03(1, 0, 2, bytes, (int32_t)sizeof bytes, 3);
    TCP_Close();
    if (result != 4) {
        fprintf(stderr, "read failed: %d\n", (int)result);
        return 1;
    }
    const unsigned identity = (unsigned)(bytes[0] << 8 | bytes[1]);
    const unsigned firmware = (unsigned)(bytes[2] << 8 | bytes[3]);
    printf("identity %u firmware %u (library: identity %u, firmware %u to %u)\n", identity, firmware,
           (unsigned)dll_nID, (unsigned)dll_nVerMinor, (unsigned)dll_nVerMajor);
    return identity == dll_nID ? 0 : 1;
}
