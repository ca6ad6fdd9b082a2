/*
 * Runs THPublicOp, a QThread that executes a callback either on itself or on the main thread, and
 * checks what it reports afterwards. Done is 1 after a callback that returned normally and 0
 * otherwise, and an exception is kept in FatalException instead of leaving the thread. The main
 * thread must run an event loop meanwhile, which runToEnd provides; a plain wait would block a
 * synchronised callback.
 */
#include "THPublicOp.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{

struct OpCase {
    const char *name;
    quint8 synchronized;
    bool hasEvent;
    bool raises;
    quint8 done;
    bool onMainThread;
};

void PrintTo(const OpCase &c, std::ostream *os)
{
    *os << c.name;
}

class PublicOp : public ::testing::TestWithParam<OpCase>
{
};

// The main thread keeps its event loop running until the worker ends, as a synchronised event needs.
void runToEnd(THPublicOp &op)
{
    QEventLoop loop;
    // A queued quit is not lost when the worker ends before exec starts: it stays in the queue
    // until the loop runs. A direct call would come too early and the loop would never end.
    QObject::connect(&op, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    op.start();
    loop.exec();
    // The finished signal comes shortly before the thread has really ended, so wait closes that
    // gap.
    op.wait();
}

TEST_P(PublicOp, RunsTheEventWhereAskedAndMarksANormalEnd)
{
    const OpCase &c = GetParam();
    THPublicOp op(true);
    QThread *ranOn = nullptr;
    // Starts as non-null so that the later check proves the callback is handed a null sender.
    QObject *sender = &op;
    if (c.hasEvent) {
        op.SetOnExecute([&, raises = c.raises](QObject *s) {
            ranOn = QThread::currentThread();
            sender = s;
            if (raises)
                throw std::runtime_error("event failed");
        });
    }
    op.SetSynchronized(c.synchronized);
    EXPECT_FALSE(op.isRunning());
    runToEnd(op);

    EXPECT_EQ(op.Done(), c.done);
    EXPECT_TRUE(op.isFinished());
    EXPECT_EQ(bool(op.FatalException()), c.raises);
    if (c.raises) {
        EXPECT_THROW(std::rethrow_exception(op.FatalException()), std::runtime_error);
    }
    if (c.hasEvent) {
        EXPECT_EQ(sender, nullptr);
        EXPECT_EQ(ranOn == QCoreApplication::instance()->thread(), c.onMainThread);
        // currentThread returns the QThread object itself, so on the worker it is the address of
        // op.
        EXPECT_EQ(ranOn == &op, !c.onMainThread);
    }
}

// Of the flag values tried, 1 moves the callback to the main thread, while 0 and 2 leave it on the
// worker. Without a callback Done stays 0, though nothing was raised.
const OpCase opCases[] = {
    {"WorkerEvent", 0, true, false, 1, false},           {"WorkerEventRaises", 0, true, true, 0, false},
    {"SynchronizedEvent", 1, true, false, 1, true},      {"SynchronizedEventRaises", 1, true, true, 0, true},
    {"OtherFlagRunsOnWorker", 2, true, false, 1, false}, {"NoEvent", 0, false, false, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PublicOp, ::testing::ValuesIn(opCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PublicOpStart, AThreadStartedAgainReportsItsOwnRun)
{
    THPublicOp op(true);
    bool raise = false;
    op.SetOnExecute([&raise](QObject *) {
        if (raise)
            throw std::runtime_error("second run failed");
    });
    runToEnd(op);
    EXPECT_EQ(op.Done(), 1);
    // A good run, a failing one and another good one show that both Done and the stored exception
    // are reset at each start.
    raise = true;
    runToEnd(op);
    EXPECT_EQ(op.Done(), 0);
    EXPECT_TRUE(op.FatalException());
    raise = false;
    runToEnd(op);
    EXPECT_EQ(op.Done(), 1);
    EXPECT_FALSE(op.FatalException());
}

TEST(PublicOpStart, NotSuspendedStartsAtOnce)
{
    THPublicOp op(false);
    EXPECT_TRUE(op.wait());
    // No callback was set, so even a completed run reports 0.
    EXPECT_EQ(op.Done(), 0);
    EXPECT_TRUE(op.isFinished());
}

} // namespace
