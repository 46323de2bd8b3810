#include "channel_test_support.h"
#include "engine/binary_messenger.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace vesk {
namespace {

using test::drainEvents;

// Collects the replies that reach the sender.
struct ReplyLog {
    QList<QByteArray> replies;

    BinaryReply::Handler handler()
    {
        return [this](const QByteArray& reply) { replies.append(reply); };
    }
};

TEST(BinaryMessenger, ChannelWithoutHandlerAnswersEmpty)
{
    BinaryMessenger messenger;
    ReplyLog log;
    messenger.send(QStringLiteral("tolvane/nowhere"), QByteArray("x"), log.handler());
    drainEvents();
    ASSERT_EQ(log.replies.size(), 1);
    EXPECT_TRUE(log.replies.first().isEmpty());
}

TEST(BinaryMessenger, HandlerGetsTheMessageAndItsReplyArrivesOnALaterTurn)
{
    BinaryMessenger messenger;
    QByteArray received;
    messenger.setMessageHandler(QStringLiteral("c"), [&](const QByteArray& message, const BinaryReply& reply) {
        received = message;
        reply.send(QByteArray("pong"));
    });
    ReplyLog log;
    messenger.send(QStringLiteral("c"), QByteArray("ping"), log.handler());
    EXPECT_TRUE(received.isEmpty()) << "the handler runs on a later turn, not inside send";
    EXPECT_TRUE(log.replies.isEmpty());
    drainEvents();
    EXPECT_EQ(received, QByteArray("ping"));
    ASSERT_EQ(log.replies.size(), 1);
    EXPECT_EQ(log.replies.first(), QByteArray("pong"));
}

TEST(BinaryMessenger, SecondAnswerIsIgnoredAndLogged)
{
    BinaryMessenger messenger;
    messenger.setMessageHandler(QStringLiteral("twice"), [](const QByteArray&, const BinaryReply& reply) {
        reply.send(QByteArray("first"));
        reply.send(QByteArray("second"));
    });
    ReplyLog log;
    test::LogCapture capture;
    messenger.send(QStringLiteral("twice"), QByteArray(), log.handler());
    drainEvents();
    ASSERT_EQ(log.replies.size(), 1);
    EXPECT_EQ(log.replies.first(), QByteArray("first"));
    EXPECT_TRUE(capture.contains(QStringLiteral("answered twice")));
}

TEST(BinaryMessenger, ReplyDroppedUnansweredAnswersEmpty)
{
    BinaryMessenger messenger;
    messenger.setMessageHandler(QStringLiteral("silent"), [](const QByteArray&, const BinaryReply&) { });
    ReplyLog log;
    test::LogCapture capture;
    messenger.send(QStringLiteral("silent"), QByteArray("x"), log.handler());
    drainEvents();
    ASSERT_EQ(log.replies.size(), 1);
    EXPECT_TRUE(log.replies.first().isEmpty());
    EXPECT_TRUE(capture.contains(QStringLiteral("dropped unanswered")));
}

TEST(BinaryMessenger, ReplyKeptByTheHandlerCanAnswerLater)
{
    BinaryMessenger messenger;
    std::optional<BinaryReply> kept;
    messenger.setMessageHandler(QStringLiteral("later"),
                                [&](const QByteArray&, const BinaryReply& reply) { kept = reply; });
    ReplyLog log;
    messenger.send(QStringLiteral("later"), QByteArray(), log.handler());
    drainEvents();
    EXPECT_TRUE(log.replies.isEmpty());
    ASSERT_TRUE(kept.has_value());
    kept->send(QByteArray("done"));
    kept.reset();
    drainEvents();
    ASSERT_EQ(log.replies.size(), 1);
    EXPECT_EQ(log.replies.first(), QByteArray("done"));
}

TEST(BinaryMessenger, RemovedHandlerAnswersEmpty)
{
    BinaryMessenger messenger;
    int calls = 0;
    messenger.setMessageHandler(QStringLiteral("c"), [&](const QByteArray&, const BinaryReply& reply) {
        ++calls;
        reply.send(QByteArray("x"));
    });
    EXPECT_TRUE(messenger.hasMessageHandler(QStringLiteral("c")));
    messenger.setMessageHandler(QStringLiteral("c"), {});
    EXPECT_FALSE(messenger.hasMessageHandler(QStringLiteral("c")));
    ReplyLog log;
    messenger.send(QStringLiteral("c"), QByteArray(), log.handler());
    drainEvents();
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(log.replies.size(), 1);
    EXPECT_TRUE(log.replies.first().isEmpty());
}

TEST(BinaryMessenger, ChannelNamesAreExact)
{
    BinaryMessenger messenger;
    messenger.setMessageHandler(QStringLiteral("tolvane/theme"),
                                [](const QByteArray&, const BinaryReply& reply) { reply.send(QByteArray("x")); });
    ReplyLog log;
    messenger.send(QStringLiteral("tolvane/Theme"), QByteArray(), log.handler());
    drainEvents();
    ASSERT_EQ(log.replies.size(), 1);
    EXPECT_TRUE(log.replies.first().isEmpty());
}

TEST(BinaryMessenger, ThrowingHandlerStillAnswersEmpty)
{
    BinaryMessenger messenger;
    messenger.setMessageHandler(QStringLiteral("boom"), [](const QByteArray&, const BinaryReply&) {
        throw std::runtime_error("boom");
    });
    ReplyLog log;
    test::LogCapture capture;
    messenger.send(QStringLiteral("boom"), QByteArray(), log.handler());
    drainEvents();
    ASSERT_EQ(log.replies.size(), 1);
    EXPECT_TRUE(log.replies.first().isEmpty());
    EXPECT_TRUE(capture.contains(QStringLiteral("threw")));
}

TEST(BinaryMessenger, HandlerMayReplaceItselfWhileRunning)
{
    BinaryMessenger messenger;
    messenger.setMessageHandler(QStringLiteral("c"), [&](const QByteArray&, const BinaryReply& reply) {
        messenger.setMessageHandler(QStringLiteral("c"), {});
        reply.send(QByteArray("still here"));
    });
    ReplyLog log;
    messenger.send(QStringLiteral("c"), QByteArray(), log.handler());
    drainEvents();
    ASSERT_EQ(log.replies.size(), 1);
    EXPECT_EQ(log.replies.first(), QByteArray("still here"));
}

TEST(BinaryMessenger, MessagesQueuedBeforeDestructionAreDropped)
{
    ReplyLog log;
    {
        BinaryMessenger messenger;
        messenger.send(QStringLiteral("c"), QByteArray(), log.handler());
    }
    drainEvents();
    EXPECT_TRUE(log.replies.isEmpty());
}

} // namespace
} // namespace vesk
