// Qt's own dialogs speak Russian with the rest of the program.
#include "qt_texts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

namespace qav::panel {
namespace {

TEST(QtTexts, StandardButtonsAndFileDialogsInRussian) {
    ASSERT_TRUE(InstallRussianQtTexts(*QCoreApplication::instance()));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
}

}  // namespace
}  // namespace qav::panel
