#include "tests/vesk_voice_codec/binding/binding_test_support.h"
#include "vesk_voice_codec/binding/voice_conversion_queue.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>

namespace vesk {
namespace {

using namespace std::chrono_literals;

QCoro::Task<void> loggedJob(std::shared_ptr<QStringList> log, QString name, std::chrono::milliseconds length,
                            bool failing)
{
    log->append(QStringLiteral("start ") + name);
    co_await QCoro::sleepFor(length);
    log->append(QStringLiteral("end ") + name);
    if (failing) {
        throw FormatError(QStringLiteral("job failed"));
    }
}

VoiceConversionQueue::Job job(std::shared_ptr<QStringList> log, QString name, std::chrono::milliseconds length,
                              bool failing = false)
{
    return [log, name, length, failing]() { return loggedJob(log, name, length, failing); };
}

TEST(VoiceConversionQueueTest, RunsJobsOneAtATimeInRequestOrder)
{
    VoiceConversionQueue queue;
    auto log = std::make_shared<QStringList>();
    const auto first = test::watch(queue.run({}, job(log, QStringLiteral("a"), 60ms)));
    const auto second = test::watch(queue.run({}, job(log, QStringLiteral("b"), 1ms)));
    const auto third = test::watch(queue.run([] { return true; }, job(log, QStringLiteral("c"), 1ms)));
    ASSERT_TRUE(test::runUntil([&] { return third->finished; }));
    EXPECT_TRUE(first->succeeded() && second->succeeded() && third->succeeded());
    EXPECT_EQ(*log, (QStringList{QStringLiteral("start a"), QStringLiteral("end a"), QStringLiteral("start b"),
                                 QStringLiteral("end b"), QStringLiteral("start c"), QStringLiteral("end c")}));
}

TEST(VoiceConversionQueueTest, AFailedJobDoesNotStopTheNext)
{
    VoiceConversionQueue queue;
    auto log = std::make_shared<QStringList>();
    const auto first = test::watch(queue.run({}, job(log, QStringLiteral("a"), 20ms, true)));
    const auto second = test::watch(queue.run({}, job(log, QStringLiteral("b"), 1ms)));
    ASSERT_TRUE(test::runUntil([&] { return second->finished; }));
    EXPECT_EQ(first->errorText(), QStringLiteral("job failed"));
    EXPECT_TRUE(second->succeeded());
    EXPECT_EQ(log->size(), 4);
}

TEST(VoiceConversionQueueTest, OwnerChangedWhileWaitingFailsWithoutRunning)
{
    VoiceConversionQueue queue;
    auto log = std::make_shared<QStringList>();
    bool owned = true;
    const auto first = test::watch(queue.run({}, job(log, QStringLiteral("a"), 40ms)));
    const auto second = test::watch(queue.run([&owned] { return owned; }, job(log, QStringLiteral("b"), 1ms)));
    const auto third = test::watch(queue.run({}, job(log, QStringLiteral("c"), 1ms)));
    owned = false; // the account changed while "b" waited
    ASSERT_TRUE(test::runUntil([&] { return third->finished; }));
    EXPECT_TRUE(first->succeeded());
    EXPECT_TRUE(second->isStateError());
    EXPECT_EQ(second->errorText(), QStringLiteral("voice_owner_changed"));
    EXPECT_TRUE(third->succeeded());
    EXPECT_FALSE(log->contains(QStringLiteral("start b")));
}

} // namespace
} // namespace vesk
