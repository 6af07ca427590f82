// What the settings dialog shows and edits, and the rules that take it from and back into the settings
// record, apart from the window.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "device_search.h"
#include "settings_record.h"

namespace qav::settings {

inline const QString kTcpPortEntry = QStringLiteral("Modbus TCP");

// The fixed lists' entries, in order (their positions are the record's indices).
QStringList BaudEntries();      // "9600", "19200"
QStringList DataBitsEntries();  // "7", "8"
QStringList ParityEntries();    // "Нет", "Да"
QStringList StopBitsEntries();  // "1", "2"
QStringList ProtocolEntries();  // "RTU", "ASCII"

// The password flags' check boxes, in the dialog's order.
inline constexpr uint32_t kPasswordFlagBits[] = {PASSWORD_ON_START, PASSWORD_ON_SETTINGS, PASSWORD_ON_PARAMS,
                                                 PASSWORD_ON_CONNECT, PASSWORD_ON_DATABASE};

struct SettingsForm {
    QString port;
    int32_t baudIndex = 0;
    int32_t dataBitsIndex = 1;
    int32_t parityIndex = 0;
    int32_t stopBitsIndex = 1;
    int32_t protocol = 0;
    uint32_t ipAddress = 0x7F000001;
    int32_t tcpPort = 502;
    int32_t devAddress = 1;
    int32_t timeout = 500;
    int32_t retries = 3;
    bool topMost = false;
    bool autoStart = false;
    bool autoConnect = false;
    bool password = false;
    uint32_t passwordFlags = 0;  // only the five bits of the check boxes
    int32_t theme = 1;           // 0 system colours, 1 the three colours
    uint32_t colorBack = 0;
    uint32_t colorText = 0;
    uint32_t colorParam = 0;

    bool operator==(const SettingsForm&) const = default;
};

// The record's values as the dialog starts with them; the lists' indices bounded to their entries.
SettingsForm FormFromRecord(const _tagSTRUCT_SETTINGS& record);

// "Сохранить": the form's values into the record. The three colours only with the theme of the three colours;
// the password text, the selectors and the database fields are left as they are.
void ApplyForm(const SettingsForm& form, _tagSTRUCT_SETTINGS& record);

// The port list: the present ports, then "Modbus TCP". `saved` is selected when it is an entry; a saved path
// that is not among them but still names a device is added before "Modbus TCP" (the operator typed it);
// otherwise the first entry is selected.
struct PortChoice {
    QStringList entries;
    int selected = 0;
};
PortChoice PortEntries(const QStringList& present, const QString& saved, bool (*exists)(const QString&));
// Whether a port name or path names an existing file (a device, or a symlink to one).
bool PortExists(const QString& port);

// The ports "Ав. Поиск" searches: the list's serial entries (the present ports and a saved path), then the
// port typed into the list's edit; each device once, however it is named, and never "Modbus TCP".
std::vector<QString> SearchPorts(const QStringList& entries, const QString& typed);

// The first entry of `entries` that begins with `text`: its position, or -1, also for an empty text (the
// search's hand-over).
int EntryBeginningWith(const QStringList& entries, const QString& text);

}  // namespace qav::settings
