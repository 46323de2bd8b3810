// Temporary plaintext files of the chat crypto service over a real store in
// a temporary folder, with the fake clock and fake timers: generations,
// expiry and the one reaper timer, and the clearing sequence.
#include "core/crypto/chat_crypto_service.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/one_shot.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr qint64 kSecond = 1'000'000;

class TemporaryPlaintext : public ::testing::Test {
protected:
    QString written(const QString& extension = QStringLiteral("wav"))
    {
        const std::optional<QString> path
            = blockingWait(service.createTemporaryPlaintextFile(extension, service.temporaryPlaintextGeneration()));
        EXPECT_TRUE(path.has_value());
        QFile file(path.value_or(QString()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("plain");
        return path.value_or(QString());
    }

    bool track(const QString& file, qint64 lifetime = 600)
    {
        return blockingWait(service.trackTemporaryPlaintext(file, service.temporaryPlaintextGeneration(), lifetime));
    }

    InMemorySecureStore store;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    SeededRandom random{5};
    ChatCryptoRuntime runtime;
    QTemporaryDir folder;
    std::shared_ptr<OneShot<void>> folderGate;
    ChatCryptoService service{{store, clock, timers, random, runtime,
                               [this]() -> QCoro::Task<QString> {
                                   if (const auto gate = folderGate) {
                                       co_await gate->wait();
                                   }
                                   co_return QFileInfo(folder.path()).canonicalFilePath();
                               },
                               QCoreApplication::applicationPid()}};
};

TEST_F(TemporaryPlaintext, ACreationThatSpansAClearAnswersNothing)
{
    folderGate = std::make_shared<OneShot<void>>();
    QCoro::Task<std::optional<QString>> creating
        = service.createTemporaryPlaintextFile(QStringLiteral("json"), service.temporaryPlaintextGeneration());
    QCoro::Task<void> clearing = service.clearTemporaryPlaintextFiles();
    folderGate->complete();
    EXPECT_EQ(blockingWait(std::move(creating)), std::nullopt);
    blockingWait(std::move(clearing));
    EXPECT_EQ(blockingWait(service.createTemporaryPlaintextFile(QStringLiteral("json"), 0)), std::nullopt);
    EXPECT_TRUE(blockingWait(service.createTemporaryPlaintextFile(QStringLiteral("json"), 1)).has_value());
}

TEST_F(TemporaryPlaintext, LifetimesOfZeroOrLessAndUpperCaseExtensionsAreReapedAtOnce)
{
    const QString zero = written();
    const QString negative = written();
    const QString upper = written(QStringLiteral("MP4"));
    EXPECT_TRUE(track(zero, 0));
    EXPECT_TRUE(track(negative, -30));
    EXPECT_TRUE(track(upper, 0));
    EXPECT_EQ(timers.pendingCount(), 1);
    EXPECT_EQ(service.canonicalTemporaryPlaintext(zero), std::nullopt);
    timers.fireDue();
    for (const QString& file : {zero, negative, upper}) {
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    }
    EXPECT_FALSE(service.hasPendingReaper());
}

TEST_F(TemporaryPlaintext, OneTimerAimsAtTheEarliestExpiry)
{
    const QString soon = written();
    const QString later = written();
    EXPECT_TRUE(track(later, 600));
    EXPECT_TRUE(track(soon, 10));
    EXPECT_EQ(timers.pendingCount(), 1);
    EXPECT_EQ(timers.nextDeadline(), clock.monotonicMicros() + 10 * kSecond);
    EXPECT_EQ(service.canonicalTemporaryPlaintext(later), later);
    clock.advance(10 * kSecond);
    EXPECT_FALSE(QFile::exists(soon));
    EXPECT_TRUE(QFile::exists(later));
    EXPECT_EQ(timers.pendingCount(), 1);
    EXPECT_EQ(timers.nextDeadline(), clock.monotonicMicros() + 590 * kSecond);
    // Its time has come on the wall clock: gone before the reaper runs.
    clock.setNow(Instant::fromMicros(clock.now().micros() + 590 * kSecond));
    EXPECT_EQ(service.canonicalTemporaryPlaintext(later), std::nullopt);
}

TEST_F(TemporaryPlaintext, TrackingRefusesForeignFilesAndFilesOfAnEndedGeneration)
{
    const QString foreign = folder.path() + QStringLiteral("/notes.txt");
    QFile(foreign).open(QIODevice::WriteOnly);
    EXPECT_FALSE(track(foreign));
    EXPECT_TRUE(QFile::exists(foreign));

    const qint64 generation = service.temporaryPlaintextGeneration();
    const QString file = written();
    blockingWait(service.clearTemporaryPlaintextFiles());
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(blockingWait(service.trackTemporaryPlaintext(file, generation)));
    EXPECT_FALSE(QFile::exists(file));

    const QString kept = written();
    EXPECT_TRUE(track(kept));
    blockingWait(service.discardTemporaryPlaintext(kept));
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_FALSE(service.hasPendingReaper());
}

TEST_F(TemporaryPlaintext, AfterReleasingTheOwnerCreationFailsAndAnotherClearCompletes)
{
    const QString file = written();
    EXPECT_TRUE(track(file));
    const QString owner = QFileInfo(file).path();
    blockingWait(service.clearTemporaryPlaintextFiles(true));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFileInfo::exists(owner));
    try {
        (void)blockingWait(service.createTemporaryPlaintextFile(QStringLiteral("wav"),
                                                                service.temporaryPlaintextGeneration()));
        FAIL() << "a released owner allocates nothing";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("chat_plaintext_owner_closed"));
    }
    blockingWait(service.clearTemporaryPlaintextFiles(true));
    EXPECT_EQ(service.temporaryPlaintextGeneration(), 2);
}

} // namespace
} // namespace vesk
