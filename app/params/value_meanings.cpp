/*
 * Turns an enumerated parameter's own description into one text per value, or nothing. Each "\r\n"
 * line is split at ';', and a piece that starts with a number and a separator opens a new value
 * while any other non-blank piece joins the value opened before it on that line. The result is
 * kept only when every value from min to max appears exactly once with some text.
 */
#include "value_meanings.h"

#include <QRegularExpression>
#include <QStringList>
#include <map>

namespace qav::params {

namespace {

// A range of more than 16 values gets no list: 0..15 is accepted, 0..16 is not.
constexpr int32_t kMostValues = 16;

// "2-text", "0 – text", "0:  text": the value and the text after its separator.
const QRegularExpression& EntryPattern() {
    // Capture 1 is one to three digits, the separator a hyphen, en dash or colon; capture 2 keeps
    // everything after it.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,3})\\s*[-–:]\\s*(.*)$"));
    return pattern;
}

QString Tidy(QString text) {
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(';'))) {
        text.chop(1);
        text = text.trimmed();
    }
    return text;
}

}  // namespace

std::vector<ValueMeaning> ValueMeanings(const ParameterDef& def) {
    if (def.kind != ParamKind::Integer || def.max - def.min + 1 > kMostValues || def.max < def.min) {
        return {};
    }
    std::map<int32_t, QString> found;
    bool repeated = false;
    const QString description =
        QString::fromUtf8(def.description.data(), static_cast<qsizetype>(def.description.size()));
    for (const QString& line : description.split(QStringLiteral("\r\n"))) {
        // Within a line "; " may start the next value ("1-SIT; 2-VIT (LTI)") or belong to the text.
        int32_t current = -1;
        // `current` restarts on each line, so a line not opening with a number adds nothing.
        for (const QString& piece : line.split(QLatin1Char(';'))) {
            const QRegularExpressionMatch entry = EntryPattern().match(piece);
            if (entry.hasMatch()) {
                current = entry.captured(1).toInt();
                repeated = repeated || found.count(current) != 0;
                found[current] = entry.captured(2);
            } else if (current >= 0 && !piece.trimmed().isEmpty()) {
                found[current] += QLatin1Char(';') + piece;
            }
        }
    }
    // For min 0, max 2 exactly three distinct numbers are needed; a number outside the range
    // raises the count and fails here.
    if (repeated || static_cast<int32_t>(found.size()) != def.max - def.min + 1) {
        return {};
    }
    std::vector<ValueMeaning> meanings;
    for (int32_t value = def.min; value <= def.max; ++value) {
        const auto it = found.find(value);
        // A value missing from the range, or whose text is empty after Tidy ("; ;" leaves ""),
        // cancels the whole list.
        if (it == found.end() || Tidy(it->second).isEmpty()) {
            return {};
        }
        meanings.push_back({value, Tidy(it->second)});
    }
    return meanings;
}

QString MeaningItemText(const ValueMeaning& meaning) {
    return QStringLiteral("%1 – %2").arg(meaning.value).arg(meaning.text);
}

}  // namespace qav::params
