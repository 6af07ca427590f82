/*
 * Recognises the action and link registers by their numbers and builds the texts shown about them:
 * the consent question, the description of each action, and the notice that link rows have
 * changed.
 */
#include "row_roles.h"

#include <QStringList>

namespace qav::params {

namespace {

constexpr int32_t kFactoryRestore = 221;
constexpr int32_t kEnergyReset = 242;

}  // namespace

bool IsActionRow(int32_t reg) {
    // Only these two registers are action rows; WriteAllParameters and LoadSettingsFile both rely
    // on this test.
    return reg == kFactoryRestore || reg == kEnergyReset;
}

bool IsLinkRow(int32_t reg) {
    return reg == 222 || reg == 223 || (reg >= 227 && reg <= 229);
}

QString ActionText(int32_t reg) {
    // Any register other than 221 gets the energy-reset text, so only action rows should be
    // passed.
    return reg == kFactoryRestore
               ? QStringLiteral("восстановление заводских параметров КАВ-510 при его перезапуске")
               : QStringLiteral("сброс счетчиков энергии КАВ-510");
}

platform::PromptRequest ActionQuestion(int32_t reg) {
    const QString consequence =
        reg == kFactoryRestore
            ? QStringLiteral(
                  "После записи в устройство и перезапуска КАВ-510 все его параметры будут заменены "
                  "заводскими установками.")
            : QStringLiteral("После записи в устройство счетчики энергии КАВ-510 будут сброшены.");
    // The register number, the action and its consequence all go into one question, answered with
    // yes or no.
    return {QStringLiteral("Значение 1 параметра %1 задает действие: %2.\r\n%3\r\nУстановить 1?")
                .arg(reg)
                .arg(ActionText(reg), consequence),
            QStringLiteral("Внимание"),
            platform::PromptIcon::Warning,
            platform::PromptButtons::YesNo,
            1,
            true};
}

QString LinkChangedText(const std::vector<int32_t>& regs) {
    QStringList names;
    for (const int32_t reg : regs) {
        // Registers are listed in the order given: {222, 227} gives "222, 227".
        names << QString::number(reg);
    }
    return QStringLiteral(
               "Изменены параметры связи (регистры %1). КАВ-510 будет отвечать с новыми параметрами "
               "связи после перезапуска.")
        .arg(names.join(QStringLiteral(", ")));
}

}  // namespace qav::params
