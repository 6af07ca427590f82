/*
 * Maps numeric codes to operator texts. DeviceErrorText and ExceptionName translate Modbus
 * exception codes. ResultText translates a link-library transaction result and hands exception
 * results to DeviceErrorText. Each function is a plain switch with a fallback text for any code it
 * does not list.
 */
#include "link_texts.h"

#include "QAV508DLL.h"

namespace qav::monitor {

// Covers exception codes 1 to 7 and 11, the last reported as coming from a gateway. Any other
// code, including 8 and 10, falls to the unknown-error text.
QString DeviceErrorText(uint32_t exceptionCode) {
    switch (exceptionCode) {
        case 1:
            return QStringLiteral("Прибор вернул ошибку 'ILLEGAL FUNCTION'");
        case 2:
            return QStringLiteral("Прибор вернул ошибку 'ILLEGAL DATA ADDRESS'");
        case 3:
            return QStringLiteral("Прибор вернул ошибку 'ILLEGAL DATA VALUE'");
        case 4:
            return QStringLiteral("Прибор вернул ошибку 'SLAVE DEVICE FAILURE'");
        case 5:
            return QStringLiteral("Прибор вернул ошибку 'ACKNOWLEDGE'");
        case 6:
            return QStringLiteral("Прибор вернул ошибку 'SLAVE DEVICE BUSY'");
        case 7:
            return QStringLiteral("Прибор вернул ошибку 'NEGATIVE ACKNOWLEDGE'");
        case 11:
            return QStringLiteral("Шлюз вернул ошибку 'Нет ответа от устройства'");
        default:
            return QStringLiteral("Неизвестная ошибка!");
    }
}

// Unlike DeviceErrorText, this also names codes 8 and 10.
QString ExceptionName(uint32_t exceptionCode) {
    switch (exceptionCode) {
        case 1:
            return QStringLiteral("недопустимая функция");
        case 2:
            return QStringLiteral("недопустимый адрес данных");
        case 3:
            return QStringLiteral("недопустимое значение данных");
        case 4:
            return QStringLiteral("отказ устройства");
        case 5:
            return QStringLiteral("запрос принят, выполняется");
        case 6:
            return QStringLiteral("устройство занято");
        case 7:
            return QStringLiteral("отрицательное подтверждение");
        case 8:
            return QStringLiteral("ошибка чётности памяти");
        case 10:
            return QStringLiteral("путь через шлюз недоступен");
        case 11:
            return QStringLiteral("устройство за шлюзом не отвечает");
        default:
            return QStringLiteral("неизвестное исключение");
    }
}

// `deviceError` is read only for MB_ERR_EXCEPTION and is ignored for every other code.
QString ResultText(int32_t code, uint32_t deviceError) {
    switch (code) {
        case MB_ERR_IO:
            return QStringLiteral("Ошибка Ввода/Вывода");
        case MB_ERR_TIMEOUT:
            return QStringLiteral("Ошибка таймаута. Нет ответа от устройства.");
        case MB_ERR_EXCEPTION:
            return DeviceErrorText(deviceError);
        case MB_ERR_CHECKSUM:
            return QStringLiteral("Ошибка контрольной суммы принятого пакета");
        case MB_ERR_FRAME:
            return QStringLiteral("Принят неполный кадр или кадр содержит недопустимые символы");
        case MB_ERR_NOT_OPEN:
            return QStringLiteral("Ошибка порта. Работа с несуществующим портом");
        case MB_ERR_ECHO:
            return QStringLiteral("Не все байты были переданы");
        case MB_ERR_OVERFLOW:
            return QStringLiteral("Переполнение буффера");
        default:
            // An unlisted result code keeps its number in the text: a code of 42 reads as the
            // unknown-code message followed by 42.
            return QStringLiteral("Неизвестный код ошибки %1").arg(code);
    }
}

}  // namespace qav::monitor
