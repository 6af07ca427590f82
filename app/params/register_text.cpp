/*
 * Parses parameter text character by character into 32-bit register values and formats register
 * values back into text. Each parser trims blanks, takes at most one sign and then checks the
 * digits. A file's value goes through WholeNumber, and an edit goes through WholeNumber or
 * DecimalTenths according to the row's kind. A failure at any step gives nothing, never a partial
 * value.
 */
#include "register_text.h"

#include <cstdlib>

namespace qav::params {

namespace {

// Beyond this many digits no register value is meant; it also keeps the arithmetic within 64 bits.
constexpr std::size_t kMaxDigits = 10;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text's sign, removed from it.
bool TakeSign(std::string_view& text) {
    // Only a sign at the very start of the trimmed text counts: in " - 5" the blank left after the
    // sign makes Digits refuse the text.
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    return negative;
}

// One or more digits and nothing else, as a number.
std::optional<int64_t> Digits(std::string_view text) {
    // Ten digits at most, so 9999999999 is the largest value and the sum below cannot overflow
    // int64_t; Fits then rejects anything beyond 32 bits.
    if (text.empty() || text.size() > kMaxDigits) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<int32_t> Fits(int64_t value) {
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

std::optional<int32_t> WholeNumber(std::string_view text) {
    text = Trimmed(text);
    const bool negative = TakeSign(text);
    const auto digits = Digits(text);
    if (!digits) {
        return std::nullopt;
    }
    return Fits(negative ? -*digits : *digits);
}

// "49,75" → 498: the tenths rounded half away from zero on the typed digits themselves, never through a
// binary fraction.
std::optional<int32_t> DecimalTenths(std::string_view text) {
    text = Trimmed(text);
    const bool negative = TakeSign(text);
    // The first '.' or ',' splits the text into whole and fraction, and a second separator stays
    // in the fraction and fails the digit check, so "1.2.3" is nothing. Either side may be empty:
    // "5." gives 50, ".5" gives 5, and "." alone gives nothing.
    const auto sign = text.find_first_of(".,");
    const std::string_view whole = text.substr(0, sign);
    const std::string_view fraction =
        sign == std::string_view::npos ? std::string_view{} : text.substr(sign + 1);
    if (whole.empty() && fraction.empty()) {
        return std::nullopt;
    }
    const auto wholeValue = whole.empty() ? std::optional<int64_t>{0} : Digits(whole);
    if (!wholeValue) {
        return std::nullopt;
    }
    int64_t tenths = *wholeValue * 10;
    if (!fraction.empty()) {
        for (const char c : fraction) {
            if (!IsDigit(c)) {
                return std::nullopt;
            }
        }
        // Only the first two fraction digits decide the result: "49,75" gives 490 + 7 = 497, and
        // the 7 rounds it up to 498; "-0,05" gives 0 + 1, which is negated to -1.
        tenths += fraction[0] - '0';
        if (fraction.size() > 1 && fraction[1] >= '5') {
            ++tenths;
        }
    }
    return Fits(negative ? -tenths : tenths);
}

}  // namespace

std::optional<int32_t> ParseRegisterText(std::string_view text) {
    return WholeNumber(text);
}

std::optional<int32_t> ParseEditText(const ParameterDef& def, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return def.kind == ParamKind::Tenths ? DecimalTenths(view) : WholeNumber(view);
}

QString RegisterValueText(const ParameterDef& def, int32_t registerValue) {
    if (def.kind == ParamKind::Integer) {
        return QString::number(registerValue);
    }
    // The value is widened before llabs so that INT32_MIN also has a magnitude. The sign is
    // written separately because -5 / 10 is 0 in C++, so -5 becomes "-0.5".
    const int64_t magnitude = std::llabs(static_cast<int64_t>(registerValue));
    return QStringLiteral("%1%2.%3")
        .arg(registerValue < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 10)
        .arg(magnitude % 10);
}

}  // namespace qav::params
