/*
 * Sends and posts messages to a recording QObject to pin down the difference between the two. A
 * sent message is handled inside the call and its result returned; a posted one waits in the Qt
 * event queue and keeps its order.
 */
#include "mhMessage.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace
{

class Receiver : public QObject
{
public:
    QList<int> got;
    qintptr lastW = 0, lastL = 0;

protected:
    bool event(QEvent *e) override
    {
        if (TMhMessage::IsMhMessage(e)) {
            auto *m = static_cast<TMhMessage *>(e);
            got.append(m->Msg());
            lastW = m->WParam();
            lastL = m->LParam();
            // The result depends on the input, so 11003 must come back as 11004, which a fixed
            // return value could not imitate.
            m->SetResult(m->WParam() + 1);
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(Message, SentIsDeliveredAtOnceWithItsResult)
{
    Receiver r;
    EXPECT_EQ(mhSendMessage(&r, 1126, 11003, 7), 11004);
    ASSERT_EQ(r.got, QList<int>{1126});
    EXPECT_EQ(r.lastW, 11003);
    EXPECT_EQ(r.lastL, 7);
}

TEST(Message, PostedWaitsForTheEventLoop)
{
    Receiver r;
    EXPECT_TRUE(mhPostMessage(&r, 1324, 1, 2));
    EXPECT_TRUE(mhPostMessage(&r, 1138));
    // Nothing may arrive before processEvents runs the queue.
    EXPECT_TRUE(r.got.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(r.got, (QList<int>{1324, 1138}));
}

TEST(Message, NullReceiverIsRefused)
{
    EXPECT_FALSE(mhPostMessage(nullptr, 1126));
    EXPECT_EQ(mhSendMessage(nullptr, 1126), 0);
}
