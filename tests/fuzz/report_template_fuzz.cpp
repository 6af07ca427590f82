// The report template's expansion on any template: every marker name handed out is bounded and whole, text
// without markers is copied as it is, markers answered with nothing only remove bytes, and the report with
// every marker's text can be built.
#include <cstdlib>

#include "journal_report.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace qav::panel;
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const QByteArray expanded = ExpandTemplate(bytes, [](QByteArrayView name) {
        Check(name.size() <= kMaxMarkerName && !QByteArray(name.data(), name.size()).contains("%%"));
        return QByteArray();
    });
    Check(expanded.size() <= bytes.size());
    if (!QByteArray(bytes.data(), bytes.size()).contains("%%")) {
        Check(expanded == bytes);
    }

    ReportInputs inputs;
    inputs.now = QDateTime(QDate(2024, 3, 9), QTime(13, 5, 9));
    inputs.identity = 510;
    inputs.firmware = 15;
    inputs.journalRows = QStringLiteral("<tr><td>1</td><td>Перегрузка</td></tr>");
    inputs.panelRows = QStringLiteral("<tr><td>Обрыв фазы</td></tr>");
    const QByteArray report = BuildReport(bytes, inputs);
    Check(report.size() >= expanded.size());
    return 0;
}
