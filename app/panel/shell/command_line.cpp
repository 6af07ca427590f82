// Reading the command line.
#include "command_line.h"

namespace qav::panel {

// Only index 1 is read. {"cpl", "-copy", "-debug"} sets copiesAllowed alone, and the "-debug"
// after it is ignored. With the program name alone, all three flags stay false and the normal
// start-up follows.
CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine result;
    if (arguments.size() < 2) {
        return result;
    }
    const QString& first = arguments.at(1);
    // "-COPY" or "--copy" do not match and lead to the usage box.
    if (first == QLatin1String("-copy")) {
        result.copiesAllowed = true;
    } else if (first == QLatin1String("-debug")) {
        result.debug = true;
    } else {
        result.showUsage = true;
    }
    return result;
}

// The text breaks its lines with "\r\n".
platform::PromptRequest UsageBox() {
    return {QStringLiteral("Использование:\r\n"
                           "     cpl_qav510.exe [-комманда]\r\n\r\n"
                           "Комманды:\r\n"
                           "     -copy : позволяет запускать несколько копий программы;\r\n"
                           "     -debug : активировать режим отладки;\r\n"),
            QStringLiteral("CPL_QAV510"), platform::PromptIcon::Information};
}

}  // namespace qav::panel
