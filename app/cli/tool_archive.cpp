#include "tool_archive.h"

#include "cli_output.h"
#include "program_archive.h"

namespace qav::cli {

namespace {

// How long the tool waits for its audit rows: another program may hold the file for a moment.
constexpr std::chrono::seconds kWriteWait{10};

}  // namespace

void RecordEvents(std::vector<archive::EventRecord> events) {
    if (events.empty()) {
        return;
    }
    const std::unique_ptr<archive::EventArchive> archive =
        archive::OpenProgramArchive(archive::EventSource::Tool, PrintMessage);
    archive->Append(std::move(events));
    if (!archive->Flush(kWriteWait)) {
        PrintMessage(QStringLiteral("Архив событий %1: записи о команде не сохранены.")
                         .arg(QString::fromStdString(archive->File().string())));
    }
}

}  // namespace qav::cli
