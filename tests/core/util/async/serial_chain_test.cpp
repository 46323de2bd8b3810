#include "core/util/async/serial_chain.h"

#include "async_test_support.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk {
namespace {

class SerialChainTest : public ::testing::Test {
protected:
    auto job(QString name, qint64 micros)
    {
        return [this, name, micros] { return test::loggedJob(&timers, &log, name, micros); };
    }

    FakeClock clock;
    FakeTimerSource timers{clock};
    QStringList log;
};

TEST_F(SerialChainTest, JobsRunOneAfterAnotherInSubmissionOrder)
{
    SerialChain chain;
    EXPECT_TRUE(chain.isIdle());
    auto a = chain.run(job(QStringLiteral("a"), 30));
    // A job submitted to an idle chain starts inside run().
    EXPECT_EQ(log, QStringList{QStringLiteral("start a")});
    auto b = chain.run(job(QStringLiteral("b"), 10));
    auto c = chain.run(job(QStringLiteral("c"), 20));
    EXPECT_FALSE(chain.isIdle());

    clock.advance(30);
    EXPECT_EQ(log, (QStringList{QStringLiteral("start a"), QStringLiteral("end a"), QStringLiteral("start b")}));
    clock.advance(10);
    clock.advance(20);
    EXPECT_EQ(log, (QStringList{QStringLiteral("start a"), QStringLiteral("end a"), QStringLiteral("start b"),
                                QStringLiteral("end b"), QStringLiteral("start c"), QStringLiteral("end c")}));
    EXPECT_EQ(blockingWait(std::move(a)), QStringLiteral("a"));
    EXPECT_EQ(blockingWait(std::move(b)), QStringLiteral("b"));
    EXPECT_EQ(blockingWait(std::move(c)), QStringLiteral("c"));
    EXPECT_TRUE(chain.isIdle());
}

TEST_F(SerialChainTest, AFailingJobFailsOnlyItsOwnCaller)
{
    SerialChain chain;
    auto a = chain.run(job(QStringLiteral("a"), 10));
    auto failing = chain.run([this] { return test::failAfter<QString>(&timers, 10, QStringLiteral("disk full")); });
    auto throwing = chain.run([]() -> QCoro::Task<void> { throw StateError(QStringLiteral("refused at once")); });
    auto c = chain.run(job(QStringLiteral("c"), 10));

    clock.advance(10);
    clock.advance(10);
    EXPECT_EQ(test::errorMessageOf(failing), QStringLiteral("disk full"));
    ASSERT_TRUE(throwing.isReady());
    EXPECT_EQ(test::errorMessageOf(throwing), QStringLiteral("refused at once"));
    EXPECT_EQ(log.last(), QStringLiteral("start c"));
    clock.advance(10);
    EXPECT_EQ(blockingWait(std::move(c)), QStringLiteral("c"));
    EXPECT_TRUE(chain.isIdle());
}

TEST_F(SerialChainTest, QueuedJobsRunWhenTheChainIsGone)
{
    auto chain = std::make_unique<SerialChain>();
    auto a = chain->run(job(QStringLiteral("a"), 10));
    auto b = chain->run([this] { return test::doneAfter(&timers, 10); });
    chain.reset();
    clock.advance(10);
    EXPECT_FALSE(b.isReady());
    clock.advance(10);
    EXPECT_TRUE(b.isReady());
}

} // namespace
} // namespace vesk
