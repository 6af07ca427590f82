/*
 * Converts between the settings record and the dialog's form, and builds the port lists the dialog
 * offers. FormFromRecord reads the record through the accessors of settings_use.h, and ApplyForm
 * writes the form back field by field, so applying a form leaves the record's other fields as they
 * were. PortEntries and SearchPorts assemble the port list's entries and the ports a search
 * visits, and EntryBeginningWith maps a search result's text back onto one of the fixed lists.
 */
#include "settings_form.h"

#include <algorithm>
#include <filesystem>

#include "serial_port.h"
#include "settings_use.h"

namespace qav::settings {

QStringList BaudEntries() {
    return {QStringLiteral("9600"), QStringLiteral("19200")};
}
QStringList DataBitsEntries() {
    return {QStringLiteral("7"), QStringLiteral("8")};
}
QStringList ParityEntries() {
    return {QStringLiteral("Нет"), QStringLiteral("Да")};
}
QStringList StopBitsEntries() {
    return {QStringLiteral("1"), QStringLiteral("2")};
}
QStringList ProtocolEntries() {
    return {QStringLiteral("RTU"), QStringLiteral("ASCII")};
}

SettingsForm FormFromRecord(const _tagSTRUCT_SETTINGS& record) {
    SettingsForm f;
    const std::u16string_view port = PortText(record);
    // The length is passed explicitly, so the text ends where the view ends and does not depend on
    // a terminator.
    f.port = QString::fromUtf16(port.data(), static_cast<qsizetype>(port.size()));
    f.baudIndex = BaudIndex(record);
    f.dataBitsIndex = DataBitsIndex(record);
    f.parityIndex = ParityIndex(record);
    f.stopBitsIndex = StopBitsIndex(record);
    f.protocol = Protocol(record);
    f.ipAddress = record.nIpAddress;
    f.tcpPort = TcpPort(record);
    f.devAddress = DevAddress(record);
    f.timeout = static_cast<int32_t>(Timeout(record));
    f.retries = Retries(record);
    f.topMost = record.bTopMost != 0;
    f.autoStart = record.bAutoStart != 0;
    f.autoConnect = record.bAutoConnect != 0;
    f.password = record.bPassword != 0;
    // Only the five check-box bits reach the form; any other bits set in the stored flags are
    // dropped here.
    for (const uint32_t bit : kPasswordFlagBits) {
        f.passwordFlags |= record.nPasswordFlags & bit;
    }
    f.theme = Theme(record);
    f.colorBack = record.nColorBack;
    f.colorText = record.nColorText;
    f.colorParam = record.nColorParam;
    return f;
}

void ApplyForm(const SettingsForm& form, _tagSTRUCT_SETTINGS& record) {
    // With theme 0 the record keeps the colours it already holds, and FormFromRecord reads them
    // back whatever the theme.
    if (form.theme == 1) {
        record.nColorBack = form.colorBack;
        record.nColorText = form.colorText;
        record.nColorParam = form.colorParam;
    }
    record.nDevAddress = form.devAddress;
    // Clearing the whole array first leaves nothing of a longer earlier path and keeps a
    // terminator; if kTextUnits were 64, a 70-unit path would keep its first 63 units.
    std::fill(std::begin(record.szPort), std::end(record.szPort), u'\0');
    const qsizetype units = std::min<qsizetype>(form.port.size(), static_cast<qsizetype>(kTextUnits) - 1);
    std::copy_n(form.port.utf16(), units, record.szPort);
    record.nBaudIndex = form.baudIndex;
    record.nDataBitsIndex = form.dataBitsIndex;
    record.nParityIndex = form.parityIndex;
    record.nStopBitsIndex = form.stopBitsIndex;
    record.nProtocol = form.protocol;
    record.nTimeout = form.timeout;
    record.nRetries = form.retries;
    record.nTcpPort = form.tcpPort;
    record.nIpAddress = form.ipAddress;
    record.bTopMost = form.topMost ? 1 : 0;
    record.bAutoStart = form.autoStart ? 1 : 0;
    record.nTheme = form.theme;
    record.bPassword = form.password ? 1 : 0;
    record.bAutoConnect = form.autoConnect ? 1 : 0;
    // The flags are rebuilt from zero with only the five known bits, so a form carrying other bits
    // cannot set them in the record.
    record.nPasswordFlags = 0;
    for (const uint32_t bit : kPasswordFlagBits) {
        record.nPasswordFlags |= form.passwordFlags & bit;
    }
}

// The error_code overload makes a failed lookup count as absent instead of throwing.
bool PortExists(const QString& port) {
    std::error_code error;
    return std::filesystem::exists(link::DevicePath(port.toStdString()), error);
}

PortChoice PortEntries(const QStringList& present, const QString& saved, bool (*exists)(const QString&)) {
    PortChoice choice{present, 0};
    // `exists` is a parameter so that tests can supply their own check; the saved path is added
    // only when it is not empty, is not the TCP entry, is not listed yet and still exists.
    if (!saved.isEmpty() && saved != kTcpPortEntry && !present.contains(saved) && exists(saved)) {
        choice.entries << saved;
    }
    choice.entries << kTcpPortEntry;
    // indexOf gives -1 when `saved` is not an entry, for example an empty text or a vanished
    // device, and max turns that into 0, the first entry.
    choice.selected = static_cast<int>(std::max<qsizetype>(choice.entries.indexOf(saved), 0));
    return choice;
}

std::vector<QString> SearchPorts(const QStringList& entries, const QString& typed) {
    std::vector<QString> ports;
    // The typed port comes last, so a listed name wins; SamePort lets two names of one device
    // count once, and an empty typed text is skipped.
    for (const QString& port : entries + QStringList{typed}) {
        const bool listed = std::any_of(ports.begin(), ports.end(),
                                        [&port](const QString& other) { return SamePort(other, port); });
        if (!port.isEmpty() && port != kTcpPortEntry && !listed) {
            ports.push_back(port);
        }
    }
    return ports;
}

int EntryBeginningWith(const QStringList& entries, const QString& text) {
    if (text.isEmpty()) {
        return -1;  // a field the search did not give changes nothing
    }
    for (qsizetype k = 0; k < entries.size(); ++k) {
        if (entries[k].startsWith(text)) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

}  // namespace qav::settings
