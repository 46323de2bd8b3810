#include "shared/clipboard/clipboard_access.h"
#include "shared/clipboard/secure_clipboard.h"

#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "engine/channel_not_implemented_error.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine/vesk_engine.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vesk {
namespace {

constexpr qint64 kSecond = 1'000'000;

// The offscreen platform's clipboard through the real access class; the
// calls are counted so a test can tell a wipe from no write at all.
class CountingClipboard final : public ClipboardAccess {
public:
    void setSecretText(const QString& text) override
    {
        ++writes;
        m_real.setSecretText(text);
    }
    [[nodiscard]] QString plainText() const override { return m_real.plainText(); }
    void clear() override
    {
        ++wipes;
        m_real.clear();
    }

    int writes = 0;
    int wipes = 0;

private:
    QtClipboardAccess m_real;
};

void userCopies(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

QCoro::Task<QVariant> answerNotImplemented(QVariantMap)
{
    throw ChannelNotImplementedError(QStringLiteral("tolvane/secure_clipboard"), QStringLiteral("copy"));
    co_return QVariant();
}

class SecureClipboardTest : public ::testing::Test {
protected:
    void SetUp() override { userCopies(QStringLiteral("before")); }

    FakeClock clock;
    FakeTimerSource timers{clock};
    CountingClipboard clipboard;
};

TEST_F(SecureClipboardTest, TrimsCopiesWithTheHintAndWipesAfterSixtySeconds)
{
    SecureClipboard secure(&answerNotImplemented, clipboard, timers);
    blockingWait(secure.copySensitiveText(QStringLiteral("  code-1\ncode-2\n  ")));
    EXPECT_EQ(clipboardText(), QStringLiteral("code-1\ncode-2"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
    EXPECT_EQ(secure.generation(), 1u);

    clock.advance(60 * kSecond - 1);
    EXPECT_EQ(clipboardText(), QStringLiteral("code-1\ncode-2"));
    EXPECT_EQ(clipboard.wipes, 0);
    clock.advance(1);
    EXPECT_EQ(clipboardText(), QString());
    EXPECT_EQ(clipboard.wipes, 1);
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST_F(SecureClipboardTest, BlankTextCopiesNothingAndKeepsTheGeneration)
{
    SecureClipboard secure(&answerNotImplemented, clipboard, timers);
    for (const char* blank : {"", "   ", "\n\t "}) {
        SCOPED_TRACE(blank);
        blockingWait(secure.copySensitiveText(QString::fromLatin1(blank)));
    }
    EXPECT_EQ(secure.generation(), 0u);
    EXPECT_EQ(clipboard.writes, 0);
    EXPECT_EQ(clipboardText(), QStringLiteral("before"));
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST_F(SecureClipboardTest, ASecondCopyVoidsTheFirstWipe)
{
    SecureClipboard secure(&answerNotImplemented, clipboard, timers);
    blockingWait(secure.copySensitiveText(QStringLiteral("first")));
    clock.advance(30 * kSecond);
    blockingWait(secure.copySensitiveText(QStringLiteral("second")));
    EXPECT_EQ(secure.generation(), 2u);
    // The first copy's 60 s pass: nothing happens.
    clock.advance(30 * kSecond);
    EXPECT_EQ(clipboardText(), QStringLiteral("second"));
    EXPECT_EQ(clipboard.wipes, 0);
    // The second one's do.
    clock.advance(30 * kSecond);
    EXPECT_EQ(clipboardText(), QString());
    EXPECT_EQ(clipboard.wipes, 1);
}

TEST_F(SecureClipboardTest, SomethingElseCopiedMeanwhileIsLeftAlone)
{
    SecureClipboard secure(&answerNotImplemented, clipboard, timers);
    blockingWait(secure.copySensitiveText(QStringLiteral("secret")));
    clock.advance(10 * kSecond);
    userCopies(QStringLiteral("the user's own text"));
    clock.advance(60 * kSecond);
    EXPECT_EQ(clipboardText(), QStringLiteral("the user's own text"));
    EXPECT_EQ(clipboard.wipes, 0);
}

TEST_F(SecureClipboardTest, DestroyingTheClipboardDropsTheWipe)
{
    {
        SecureClipboard secure(&answerNotImplemented, clipboard, timers);
        blockingWait(secure.copySensitiveText(QStringLiteral("secret")));
    }
    EXPECT_EQ(timers.pendingCount(), 0);
    clock.advance(60 * kSecond);
    EXPECT_EQ(clipboard.wipes, 0);
}

struct NativeRow {
    const char* name;
    MethodChannel::MethodCallHandler handler; // empty: no handler at all
    bool nativeOwnsIt;
};

TEST_F(SecureClipboardTest, NativeChannelAnswers)
{
    const NativeRow rows[] = {
        {"no handler", {}, false},
        {"true", [](const MethodCall&, MethodResult result) { result.success(true); }, true},
        {"false", [](const MethodCall&, MethodResult result) { result.success(false); }, false},
        {"null", [](const MethodCall&, MethodResult result) { result.success(QVariant()); }, false},
        {"platform error",
         [](const MethodCall&, MethodResult result) {
             result.error(QStringLiteral("unavailable"), QStringLiteral("No clipboard"));
         },
         false},
        {"not implemented", [](const MethodCall&, MethodResult result) { result.notImplemented(); }, false},
    };
    for (const NativeRow& row : rows) {
        SCOPED_TRACE(row.name);
        userCopies(QStringLiteral("before"));
        VeskEngine engine;
        MethodChannel native(QStringLiteral("tolvane/secure_clipboard"), &engine.messenger());
        std::vector<MethodCall> calls;
        if (row.handler) {
            const MethodChannel::MethodCallHandler inner = row.handler;
            native.setMethodCallHandler([&calls, inner](const MethodCall& call, MethodResult result) {
                calls.push_back(call);
                inner(call, std::move(result));
            });
        }
        CountingClipboard counted;
        SecureClipboard secure(SecureClipboard::channelCopy(engine.messenger()), counted, timers);
        blockingWait(secure.copySensitiveText(QStringLiteral(" key ")));
        if (row.handler) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].method, QStringLiteral("copy"));
            const QVariantMap args = calls[0].arguments.toMap();
            EXPECT_EQ(args.value(QStringLiteral("text")), QVariant(QStringLiteral("key")));
            EXPECT_EQ(args.value(QStringLiteral("lifetimeSeconds")), QVariant(60));
        }
        EXPECT_EQ(counted.writes, row.nativeOwnsIt ? 0 : 1);
        EXPECT_EQ(clipboardText(), row.nativeOwnsIt ? QStringLiteral("before") : QStringLiteral("key"));
        EXPECT_EQ(timers.pendingCount(), row.nativeOwnsIt ? 0 : 1);
        clock.advance(60 * kSecond);
        EXPECT_EQ(clipboardText(), row.nativeOwnsIt ? QStringLiteral("before") : QString());
    }
}

QCoro::Task<QVariant> failOtherwise(QVariantMap)
{
    throw std::runtime_error("broken channel");
    co_return QVariant();
}

TEST_F(SecureClipboardTest, OtherFailuresReachTheCaller)
{
    SecureClipboard secure(&failOtherwise, clipboard, timers);
    EXPECT_THROW(blockingWait(secure.copySensitiveText(QStringLiteral("secret"))), std::runtime_error);
    EXPECT_EQ(clipboard.writes, 0);
    EXPECT_EQ(clipboardText(), QStringLiteral("before"));
    EXPECT_EQ(timers.pendingCount(), 0);
}

} // namespace
} // namespace vesk
