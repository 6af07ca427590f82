/*
 * Opens and closes the relay link over a serial port or TCP, as the settings choose. Identifies
 * the relay by its first two registers and turns failures into operator texts. OpenRelayLink
 * returns an empty string on success and the failure's text otherwise.
 */
#include "relay_link.h"

#include <chrono>
#include <thread>

#include "QAV508DLL.h"
#include "link_texts.h"
#include "port_permission.h"
#include "register_codec.h"

namespace qav::monitor {

QString DottedAddress(uint32_t ip) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ip >> 24 & 0xFF)
        .arg(ip >> 16 & 0xFF)
        .arg(ip >> 8 & 0xFF)
        .arg(ip & 0xFF);
}

QString OpenRelayLink(const ConnectionSettings& settings, const LongCall& longCall) {
    // Timeout and protocol are set before either branch, so both kinds of link use them.
    DLL_SetIOTimeout(static_cast<uint32_t>(settings.timeoutMs));
    DLL_SetIOProtocol(static_cast<uint32_t>(settings.protocol));
    if (!settings.IsTcp()) {
        if (COM_Open(reinterpret_cast<const char16_t*>(settings.port.utf16())) != 0) {
            // A port-permission problem, when one is found, replaces the generic open-failure
            // text.
            return settings::PortPermissionProblem(settings.port)
                .value_or(QStringLiteral("COM - Невозможно открыть порт"));
        }
        if (COM_Setup(settings.baudIndex, settings.dataBitsIndex, settings.parityIndex,
                      settings.stopBitsIndex) != 0) {
            return QStringLiteral("COM - Невозможно настроить порт");
        }
        return {};
    }
    const QString address = DottedAddress(settings.ipAddress);
    const int32_t opened = RunLong(longCall, [&] {
        return TCP_Open(reinterpret_cast<const char16_t*>(address.utf16()), settings.tcpPort);
    });
    if (opened != 0) {
        return QStringLiteral("TCP/IP - Невозможно подключиться к IP:%1 узлу").arg(address);
    }
    return {};
}

void CloseRelayLink(const ConnectionSettings& settings) {
    if (settings.IsTcp()) {
        TCP_Close();
    } else {
        COM_Close();
    }
}

RelayIdentity IdentifyRelay(const ConnectionSettings& settings) {
    int32_t result = 0;
    // Makes up to five reads of registers 0 and 1, ten milliseconds apart. Any positive reply ends
    // the loop, whether the device is supported or not.
    for (int attempt = 0; attempt < 5; ++attempt) {
        uint8_t buffer[10] = {};
        result = MODBUS_Read03(settings.deviceAddress, 0, 2, buffer, sizeof buffer, settings.retries);
        if (result > 0) {
            RelayIdentity found{kUnsupportedDevice, U16(buffer, 0), U16(buffer, 1)};
            // Supported means the identity equals dll_nID and the firmware lies between
            // dll_nVerMinor and dll_nVerMajor inclusive.
            if (found.identity == dll_nID && found.firmware >= dll_nVerMinor &&
                found.firmware <= dll_nVerMajor) {
                found.result = kIdentifiedRelay;
            }
            return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After five failed reads, a last result at or below MB_ERR_IO is kept, and anything else
    // becomes kNoUsableReply.
    return {result <= MB_ERR_IO ? result : kNoUsableReply};
}

QString IdentifyFailureText(int result) {
    if (result == kUnsupportedDevice) {
        return QStringLiteral(
            "Ошибка идентификации устройства. \r\nПодключено не поддерживаемое устройство.");
    }
    if (result == kNoUsableReply) {
        return QStringLiteral("Подключение невозможно.\r\nНет связи с устройством;");
    }
    // Other results, including the link-library codes kept by IdentifyRelay, are described by
    // ResultText with the library's current device error.
    return ResultText(result, MODBUS_GetDeviceError());
}

}  // namespace qav::monitor
