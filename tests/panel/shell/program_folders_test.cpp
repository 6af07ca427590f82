// The program's folders in the program root.
#include "program_folders.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace qav::panel {
namespace {

namespace fs = std::filesystem;

// The exact texts CreateProgramFolders reports, one for each folder.
const QString kSettingsError = QStringLiteral("Невозможно создать каталог настроек КАВ-510");
const QString kDatabaseError = QStringLiteral("Невозможно создать каталог базы данных КАВ-510");

TEST(ProgramFolders, CreatedInTheRoot) {
    test::TempDir root;
    // nullopt means success; a prompt request is returned only for a failure.
    EXPECT_EQ(CreateProgramFolders(root.Path()), std::nullopt);
    EXPECT_TRUE(fs::is_directory(root / "qav_settings"));
    EXPECT_TRUE(fs::is_directory(root / "qav_db"));
    EXPECT_EQ(SettingsFolder(root.Path()), root / "qav_settings");
    EXPECT_EQ(DatabaseFolder(root.Path()), root / "qav_db");

    // Again, with everything in place, and the folders' contents kept.
    test::WriteBytes(root / "qav_db" / "01012024.db", "x");
    // A second call on existing folders also succeeds and keeps the files already in them.
    EXPECT_EQ(CreateProgramFolders(root.Path()), std::nullopt);
    EXPECT_EQ(test::FileBytes(root / "qav_db" / "01012024.db"), "x");
}

struct FailureCase {
    const char* name;
    const char* fileInPlace;  // a plain file where a folder belongs
    const char* missingRoot;  // a root whose parent does not exist, when set
    QString message;
    // Whether each folder is expected to exist after the failure.
    bool settingsCreated;
    bool databaseCreated;
};

TEST(ProgramFolders, Failures) {
    // Folders are made with the settings folder first. A file named qav_db leaves qav_settings
    // made, while a blocked settings folder stops before qav_db.
    const FailureCase cases[] = {
        {"file named qav_settings", "qav_settings", nullptr, kSettingsError, false, false},
        {"file named qav_db", "qav_db", nullptr, kDatabaseError, true, false},
        {"root cannot be made", nullptr, "no/such/root", kSettingsError, false, false},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        fs::path root = dir.Path();
        if (c.fileInPlace != nullptr) {
            test::WriteBytes(root / c.fileInPlace, "not a folder");
        }
        if (c.missingRoot != nullptr) {
            // A root below folders that do not exist: the settings folder's message is expected,
            // as it is the first to fail.
            root /= c.missingRoot;
        }
        const auto failure = CreateProgramFolders(root);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->text, c.message);
        EXPECT_EQ(failure->caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(failure->icon, platform::PromptIcon::Error);
        // Every failure is an error captioned Ошибка with a single Ok button.
        EXPECT_EQ(failure->buttons, platform::PromptButtons::Ok);
        EXPECT_EQ(fs::is_directory(root / "qav_settings"), c.settingsCreated);
        EXPECT_EQ(fs::is_directory(root / "qav_db"), c.databaseCreated);
    }
}

}  // namespace
}  // namespace qav::panel
