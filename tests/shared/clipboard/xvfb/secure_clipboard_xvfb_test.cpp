#include "shared/clipboard/clipboard_access.h"
#include "shared/clipboard/secure_clipboard.h"

#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "engine/channel_not_implemented_error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr qint64 kSecond = 1'000'000;

// xclip asks the selection's owner, this process, for the data: the event
// loop must keep running while it does.
QString xclip(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xclip"), arguments);
    EXPECT_TRUE(process.waitForStarted(5000));
    QElapsedTimer elapsed;
    elapsed.start();
    while (process.state() != QProcess::NotRunning && elapsed.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(process.state(), QProcess::NotRunning);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString clipboardFromOutside(const char* target = "UTF8_STRING")
{
    return xclip({QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                  QString::fromLatin1(target), QStringLiteral("-o")});
}

QCoro::Task<QVariant> answerNotImplemented(QVariantMap)
{
    throw ChannelNotImplementedError(QStringLiteral("tolvane/secure_clipboard"), QStringLiteral("copy"));
    co_return QVariant();
}

TEST(SecureClipboardXvfb, TheXClipboardHoldsTheSecretWithItsHintUntilTheWipe)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    FakeClock clock;
    FakeTimerSource timers(clock);
    QtClipboardAccess clipboard;
    SecureClipboard secure(&answerNotImplemented, clipboard, timers);

    blockingWait(secure.copySensitiveText(QStringLiteral("  recovery-1\nrecovery-2 ")));
    EXPECT_EQ(clipboardFromOutside(), QStringLiteral("recovery-1\nrecovery-2"));
    EXPECT_TRUE(clipboardFromOutside("TARGETS").contains(QStringLiteral("x-kde-passwordManagerHint")));
    EXPECT_EQ(clipboardFromOutside("x-kde-passwordManagerHint"), QStringLiteral("secret"));
    // Only the clipboard, never the selection.
    EXPECT_NE(xclip({QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")}),
              QStringLiteral("recovery-1\nrecovery-2"));

    clock.advance(59 * kSecond);
    EXPECT_EQ(clipboardFromOutside(), QStringLiteral("recovery-1\nrecovery-2"));
    clock.advance(1 * kSecond);
    EXPECT_EQ(clipboardFromOutside(), QString());
}

TEST(SecureClipboardXvfb, AnotherProgramsCopyIsNotWiped)
{
    FakeClock clock;
    FakeTimerSource timers(clock);
    QtClipboardAccess clipboard;
    SecureClipboard secure(&answerNotImplemented, clipboard, timers);
    blockingWait(secure.copySensitiveText(QStringLiteral("secret-key")));

    // In the foreground (-quiet), xclip -i owns the clipboard until killed.
    QProcess owner;
    owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    ASSERT_TRUE(owner.waitForStarted(5000));
    owner.write("from another program");
    owner.closeWriteChannel();
    QElapsedTimer elapsed;
    elapsed.start();
    while (clipboard.plainText() != QStringLiteral("from another program") && elapsed.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(clipboard.plainText(), QStringLiteral("from another program"));
    clock.advance(60 * kSecond);
    EXPECT_EQ(clipboardFromOutside(), QStringLiteral("from another program"));
    owner.kill();
    owner.waitForFinished(5000);
}

} // namespace
} // namespace vesk
