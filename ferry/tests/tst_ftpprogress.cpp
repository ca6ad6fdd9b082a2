/*
 * Checks when the progress window appears, whether it is modal and which positions its bar takes,
 * using an FTP server whose folder is also reachable as a local path. The fixture makes a handle
 * and hooks a show counter onto its form; a test may also record the bar's steps before it starts
 * a transfer. File transfers show the window only above the chunk size and leave it open, while
 * stream transfers show it modally at a small size too and hide it at the end. Results are
 * compared with the stored bytes on the server's disk.
 */
#include "TmhFileFtpProgs.h"
#include "mhStoredFile.h"
#include "mhTestServers.h"
#include "ufrmFtpProgress.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tstFiles.h"

#include <ostream>
#include <vector>

namespace
{

// Counts the window's appearances and remembers whether they were modal.
class ShowWatch : public QObject
{
public:
    explicit ShowWatch(QWidget *w) { w->installEventFilter(this); }
    int shows = 0;
    int modalShows = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show) {
            ++shows;
            // The bool adds 0 or 1. The cast holds because the filter is installed on a widget and
            // nothing else.
            modalShows += static_cast<QWidget *>(o)->isModal();
        }
        return false;
    }
};

class FtpProgress : public testing::Test
{
protected:
    void SetUp() override
    {
        MHTEST_REQUIRE_SERVER("ftp", info);
        ASSERT_TRUE(QDir().mkpath(info.extra + "/CusDoc"));
        // A fresh name for each test keeps files left in the shared folder by other tests out of
        // the results.
        tag = mhstored::newName();
        ASSERT_TRUE(work.isValid());
        newHandle();
    }

    void newHandle()
    {
        // The old handle goes before the new one is made. The form belongs to the handle, so the
        // pointer and the watch must be renewed along with it.
        handle.reset();
        handle = std::make_unique<TmhFileFtpProgs>(info.host, info.port, "SESSIONKEY0123456789", QString());
        form = handle->Form();
        watch = std::make_unique<ShowWatch>(form);
    }

    // The bar positions above 0 while the window shows Stage.
    void recordSteps(const QString &stage)
    {
        // One bar serves several stages, so the label's text tells whose step it is. Call this
        // before the transfer; the reset to 0 at the start of a stage is left out.
        QObject::connect(form->Pb1, &QProgressBar::valueChanged, form, [this, stage](int v) {
            if (v > 0 && form->lbl1->text() == stage)
                steps.push_back(v);
        });
    }

    QString onServer(const QString &name) const { return info.extra + "/CusDoc/" + name; }
    QString local(const QString &name) const { return work.filePath(name); }

    mhtest::ServerInfo info;
    QString tag;
    QTemporaryDir work;
    std::unique_ptr<TmhFileFtpProgs> handle;
    TfrmFtpProgress *form = nullptr;
    std::unique_ptr<ShowWatch> watch;
    std::vector<int> steps;
};

struct SizeRow {
    int size;
    bool shown;
    std::vector<int> steps;
};
// Gives a failed case a readable description in place of the raw bytes of the row.
void PrintTo(const SizeRow &r, std::ostream *os)
{
    *os << r.size << " bytes";
}

class FtpProgressPutFile : public FtpProgress, public testing::WithParamInterface<SizeRow>
{
};

// The window is still open after PutFile returns and is not modal. The label ends on the transfer
// text because compression comes first, and the bytes on the server must equal those encode()
// gives in one call.
TEST_P(FtpProgressPutFile, ShowsTheWindowAboveTheChunkSizeAndCompressesInChunks)
{
    const QByteArray content = randomBytes(GetParam().size);
    writeAll(local("in.bin"), content);
    recordSteps(QStringLiteral("正在加密压缩文件"));
    QString name = tag;
    int size = -1;
    ASSERT_TRUE(handle->PutFile(local("in.bin"), name, "CusDoc\\", size));
    EXPECT_EQ(size, GetParam().size);
    EXPECT_EQ(form->isVisible(), GetParam().shown);
    EXPECT_EQ(watch->modalShows, 0);
    EXPECT_EQ(steps, GetParam().steps);
    EXPECT_EQ(form->lbl1->text(), QStringLiteral("正在传输文件"));
    EXPECT_EQ(form->lbl2->text(), local("in.bin"));
    EXPECT_EQ(readAll(onServer(tag)), mhstored::encode(content));
}

// The limit itself does not show the window, one byte more does. Steps are running totals: 300 *
// 1024 = 307200 bytes make two pieces of 131072 and a last one of 45056. They are recorded with a
// hidden window too.
INSTANTIATE_TEST_SUITE_P(Sizes, FtpProgressPutFile,
                         testing::Values(SizeRow{100 * 1024, false, {102400}},
                                         SizeRow{131072, false, {131072}},
                                         SizeRow{131073, true, {131072, 131073}},
                                         SizeRow{300 * 1024, true, {131072, 262144, 307200}}));

struct StoredRow {
    const char *label;
    QByteArray content;
    int padTo; // stored file padded to this size; the reader ignores what follows the stream
    bool shown;
    std::vector<int> steps;
};
void PrintTo(const StoredRow &r, std::ostream *os)
{
    *os << r.label;
}

class FtpProgressGetFile : public FtpProgress, public testing::WithParamInterface<StoredRow>
{
};

TEST_P(FtpProgressGetFile, ShowsTheWindowWhenTheStoredFileIsAboveTheChunkSize)
{
    QByteArray stored = mhstored::encode(GetParam().content);
    // Padding sets the stored size to the exact limit without changing the content; 0 means no
    // padding.
    if (GetParam().padTo)
        stored.append(QByteArray(GetParam().padTo - stored.size(), '\0'));
    writeAll(onServer(tag), stored);
    recordSteps(QStringLiteral("正在解密文件"));
    ASSERT_TRUE(handle->GetFile(tag, local("out.bin"), "CusDoc\\"));
    EXPECT_EQ(readAll(local("out.bin")), GetParam().content);
    EXPECT_EQ(form->isVisible(), GetParam().shown);
    EXPECT_EQ(steps, GetParam().steps);
}

// The window depends on the stored size, the steps on the decoded bytes: the first two rows decode
// to the 9 bytes of their text, whatever the padding. Random content hardly shrinks, so the third
// row is above the limit without padding.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FtpProgressGetFile,
    testing::Values(StoredRow{"stored 131072 bytes", "threshold", 131072, false, {9}},
                    StoredRow{"stored 131073 bytes", "threshold", 131073, true, {9}},
                    StoredRow{"300 KB content", randomBytes(300 * 1024), 0, true, {131072, 262144, 307200}}));

// 50000 bytes are below the chunk size, so a file transfer of this length would show nothing. The
// window is gone again when each call returns, which is why its appearances are counted.
TEST_F(FtpProgress, StreamTransfersShowTheWindowModallyUntilTheWorkerEnds)
{
    const QByteArray content = randomBytes(50000);
    QString name;
    ASSERT_TRUE(handle->PutStream(content, name, "CusDoc\\"));
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(readAll(onServer(name)), mhstored::encode(content));
    EXPECT_EQ(watch->modalShows, 1);
    EXPECT_FALSE(form->isVisible());

    EXPECT_EQ(handle->GetStream(name, "CusDoc\\"), content);
    EXPECT_EQ(watch->modalShows, 2);
    EXPECT_FALSE(form->isVisible());
}

// The count would also reveal a window that was opened and closed again within the call.
TEST_F(FtpProgress, GetStreamOfAMissingNameShowsNothing)
{
    EXPECT_EQ(handle->GetStream(tag, "CusDoc\\"), std::nullopt);
    EXPECT_EQ(watch->shows, 0);
}

// A failed download must not leave an empty local file behind either.
TEST_F(FtpProgress, GetFileOfAMissingNameShowsNothing)
{
    EXPECT_FALSE(handle->GetFile(tag, local("out.bin"), "CusDoc\\"));
    EXPECT_EQ(watch->shows, 0);
    EXPECT_FALSE(QFile::exists(local("out.bin")));
}

TEST_F(FtpProgress, DeleteOfAMissingFileIsFalseWithoutError)
{
    EXPECT_FALSE(handle->Delete(tag, "CusDoc\\"));
    EXPECT_FALSE(handle->Exists(tag, "CusDoc\\"));
}

} // namespace
