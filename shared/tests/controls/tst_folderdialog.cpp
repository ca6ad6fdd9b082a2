/*
 * Tests BrowseForFolder without opening a real dialog. A hook installed before each test takes the
 * dialog's place: it records the title, start folder and options it is given and returns whatever
 * the test stored in answer. The tests then check the returned flag together with the folder
 * string, which the call may overwrite. The hook captures the fixture's address, so TearDown
 * removes it before the object goes away.
 */
#include "umhFolderDialog.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class FolderPicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetFolderDialogHook(
            [this](QWidget *, const QString &title, const QString &start, QFileDialog::Options options) {
                seenTitle = title;
                seenStart = start;
                seenOptions = options;
                return answer;
            });
    }
    void TearDown() override { SetFolderDialogHook(nullptr); }

    QString answer;
    QString seenTitle, seenStart;
    QFileDialog::Options seenOptions;
};

TEST_F(FolderPicker, ChosenFolderIsReturned)
{
    QTemporaryDir dir;
    answer = dir.path();
    QString folder = "/start/here";
    EXPECT_TRUE(BrowseForFolder(nullptr, folder, QStringLiteral("选择文件夹"), 0));
    EXPECT_EQ(folder, dir.path());
    EXPECT_EQ(seenTitle, QStringLiteral("选择文件夹"));
    EXPECT_EQ(seenStart, "/start/here");
    EXPECT_TRUE(seenOptions.testFlag(QFileDialog::ShowDirsOnly));

    EXPECT_TRUE(BrowseForFolder(nullptr, folder, "t", 0x10));
    EXPECT_FALSE(seenOptions.testFlag(QFileDialog::ShowDirsOnly));
}

TEST_F(FolderPicker, CancelKeepsFolder)
{
    QString folder = "/kept";
    // An empty answer from the hook stands for a cancelled dialog.
    answer.clear();
    EXPECT_FALSE(BrowseForFolder(nullptr, folder, "t", 0));
    EXPECT_EQ(folder, "/kept");
}

TEST_F(FolderPicker, RootBoundsTheChoice)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("root/sub");
    QDir(dir.path()).mkpath("rootx");
    const QString root = dir.filePath("root");

    QString folder;
    answer = dir.filePath("root/sub");
    EXPECT_TRUE(BrowseForFolder(nullptr, folder, "t", 0, root));
    EXPECT_EQ(seenStart, root);
    EXPECT_EQ(folder, answer);

    folder.clear();
    // The name rootx starts with the same characters as root, so a plain prefix comparison would
    // wrongly accept it. The parent of root is refused as well.
    for (const QString &outside : {dir.filePath("rootx"), dir.path()}) {
        answer = outside;
        EXPECT_FALSE(BrowseForFolder(nullptr, folder, "t", 0, root)) << outside.toStdString();
        EXPECT_TRUE(folder.isEmpty());
    }
}
