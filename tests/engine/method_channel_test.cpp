#include "channel_test_support.h"
#include "engine/binary_messenger.h"
#include "engine/channel_not_implemented_error.h"
#include "engine/host_channel_names.h"
#include "engine/method_channel.h"
#include "engine/platform_channel_error.h"
#include "engine/vesk_engine.h"

#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <stdexcept>

namespace vesk {
namespace {

using test::CallOutcome;
using test::finishCall;

// The two sides of the process: vesk serves a channel, app calls it, both
// through the one engine.
class MethodChannelTest : public ::testing::Test {
protected:
    VeskEngine engine;
    MethodChannel served{QStringLiteral("tolvane/test"), &engine.messenger()};
    MethodChannel caller{QStringLiteral("tolvane/test"), &engine.messenger()};

    // The echo handler answers every "echo" with its argument.
    void serveEcho()
    {
        served.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
            if (call.method == QStringLiteral("echo")) {
                result.success(call.arguments);
            } else {
                result.notImplemented();
            }
        });
    }

    [[nodiscard]] CallOutcome call(const MethodChannel& channel, const QString& method, const QVariant& arguments = {})
    {
        auto outcome = finishCall(channel.invokeMethod(method, arguments));
        if (!outcome) {
            ADD_FAILURE() << "the call never finished";
            return {};
        }
        return *outcome;
    }
};

template<typename Error>
Error rethrownAs(const CallOutcome& outcome)
{
    if (!outcome.error) {
        throw std::logic_error("the call did not fail");
    }
    try {
        std::rethrow_exception(outcome.error);
    } catch (const Error& error) {
        return error;
    }
}

struct TypedValue {
    const char* name;
    QVariant value;
};

void PrintTo(const TypedValue& value, std::ostream* out)
{
    *out << value.name;
}

class MethodChannelValues : public MethodChannelTest, public ::testing::WithParamInterface<TypedValue> { };

TEST_P(MethodChannelValues, ArriveBackWithTheirType)
{
    serveEcho();
    const CallOutcome outcome = call(caller, QStringLiteral("echo"), GetParam().value);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.value.has_value());
    EXPECT_EQ(outcome.value->metaType(), GetParam().value.metaType()) << outcome.value->metaType().name();
    EXPECT_EQ(*outcome.value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    ChannelValue, MethodChannelValues,
    ::testing::Values(
        TypedValue{"int32", QVariant::fromValue(qint32{-7})},
        TypedValue{"int64_fitting_32_bits", QVariant::fromValue(qint64{161})},
        TypedValue{"int64_large", QVariant::fromValue(qint64{1} << 53)},
        TypedValue{"double", QVariant(0.1)}, TypedValue{"bool_true", QVariant(true)},
        TypedValue{"bool_false", QVariant(false)}, TypedValue{"string", QVariant(QStringLiteral("путь/файл.wav"))},
        TypedValue{"bytes", QVariant(QByteArray("\x00\x01\xfe", 3))},
        TypedValue{"int32_list", QVariant::fromValue(QList<qint32>{1, 2, 3})},
        TypedValue{"int64_list", QVariant::fromValue(QList<qint64>{161, -1})},
        TypedValue{"double_list", QVariant::fromValue(QList<double>{0.5, 2.0})},
        TypedValue{"list", QVariant(QVariantList{QVariant::fromValue(qint64{1}), QStringLiteral("a"), QVariant()})},
        TypedValue{"map", QVariant(QVariantMap{{QStringLiteral("buildNumber"), QVariant::fromValue(qint64{161})},
                                               {QStringLiteral("platform"), QStringLiteral("windows")}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MethodChannelTest, NullArgumentAndResultStayNull)
{
    serveEcho();
    const CallOutcome outcome = call(caller, QStringLiteral("echo"));
    ASSERT_TRUE(outcome.value.has_value());
    EXPECT_FALSE(outcome.value->isValid());
}

TEST_F(MethodChannelTest, Int64InsideAMapStaysInt64)
{
    served.setMethodCallHandler([](const MethodCall&, MethodResult result) {
        result.success(QVariantMap{{QStringLiteral("buildNumber"), QVariant::fromValue(qint64{161})}});
    });
    const CallOutcome outcome = call(caller, QStringLiteral("getInfo"));
    ASSERT_TRUE(outcome.value.has_value());
    const QVariant buildNumber = outcome.value->toMap().value(QStringLiteral("buildNumber"));
    EXPECT_EQ(buildNumber.metaType(), QMetaType::fromType<qint64>());
    EXPECT_EQ(buildNumber.toLongLong(), 161);
}

TEST_F(MethodChannelTest, HandlerSeesMethodAndArgument)
{
    MethodCall seen;
    served.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        seen = call;
        result.success(true);
    });
    const CallOutcome outcome = call(caller, QStringLiteral("setDarkMode"), true);
    EXPECT_EQ(seen.method, QStringLiteral("setDarkMode"));
    EXPECT_EQ(seen.arguments, QVariant(true));
    ASSERT_TRUE(outcome.value.has_value());
    EXPECT_EQ(*outcome.value, QVariant(true));
}

TEST_F(MethodChannelTest, ErrorResultReachesTheCallerAsPlatformChannelError)
{
    served.setMethodCallHandler([](const MethodCall&, MethodResult result) {
        result.error(QStringLiteral("invalid_argument"), QStringLiteral("Expected a boolean dark mode"));
    });
    const CallOutcome outcome = call(caller, QStringLiteral("setDarkMode"), 1);
    ASSERT_FALSE(outcome.value.has_value());
    const auto error = rethrownAs<PlatformChannelError>(outcome);
    EXPECT_EQ(error.code(), QStringLiteral("invalid_argument"));
    EXPECT_EQ(error.message(), QStringLiteral("Expected a boolean dark mode"));
    EXPECT_FALSE(error.details().isValid());
    EXPECT_STREQ(error.what(), "PlatformChannelError(invalid_argument, Expected a boolean dark mode)");
}

TEST_F(MethodChannelTest, ErrorDetailsTravel)
{
    served.setMethodCallHandler([](const MethodCall&, MethodResult result) {
        result.error(QStringLiteral("busy"), QStringLiteral("Busy"), QVariantList{1, 2});
    });
    const auto error = rethrownAs<PlatformChannelError>(call(caller, QStringLiteral("m")));
    EXPECT_EQ(error.details(), QVariant(QVariantList{1, 2}));
}

TEST_F(MethodChannelTest, NotImplementedReachesTheCallerAsSuch)
{
    serveEcho();
    const auto error = rethrownAs<ChannelNotImplementedError>(call(caller, QStringLiteral("startUpdate")));
    EXPECT_EQ(error.channel(), QStringLiteral("tolvane/test"));
    EXPECT_EQ(error.method(), QStringLiteral("startUpdate"));
}

TEST_F(MethodChannelTest, MethodNamesAreCaseSensitive)
{
    serveEcho();
    rethrownAs<ChannelNotImplementedError>(call(caller, QStringLiteral("Echo")));
}

TEST_F(MethodChannelTest, UnknownChannelIsNotImplemented)
{
    const MethodChannel unknown(QStringLiteral("tolvane/secure_clipboard"), &engine.messenger());
    const auto error = rethrownAs<ChannelNotImplementedError>(call(unknown, QStringLiteral("copy")));
    EXPECT_EQ(error.channel(), QStringLiteral("tolvane/secure_clipboard"));
}

TEST_F(MethodChannelTest, ReleasedChannelAnswersNotImplemented)
{
    {
        MethodChannel theme(QString(host_channels::kTheme), &engine.messenger());
        theme.setMethodCallHandler([](const MethodCall&, MethodResult result) { result.success(true); });
        EXPECT_TRUE(engine.messenger().hasMessageHandler(QString(host_channels::kTheme)));
    }
    EXPECT_FALSE(engine.messenger().hasMessageHandler(QString(host_channels::kTheme)));
    const MethodChannel app(QString(host_channels::kTheme), &engine.messenger());
    rethrownAs<ChannelNotImplementedError>(call(app, QStringLiteral("setDarkMode"), true));
}

TEST_F(MethodChannelTest, CallerSideChannelLeavesTheHandlerInPlace)
{
    serveEcho();
    {
        const MethodChannel shortLived(QStringLiteral("tolvane/test"), &engine.messenger());
    }
    const CallOutcome outcome = call(caller, QStringLiteral("echo"), 5);
    ASSERT_TRUE(outcome.value.has_value());
    EXPECT_EQ(*outcome.value, QVariant(5));
}

TEST_F(MethodChannelTest, HandlerMayAnswerAfterItReturns)
{
    served.setMethodCallHandler([](const MethodCall&, MethodResult result) {
        QTimer::singleShot(10, [result] { result.success(QStringLiteral("later")); });
    });
    const CallOutcome outcome = call(caller, QStringLiteral("m"));
    ASSERT_TRUE(outcome.value.has_value());
    EXPECT_EQ(*outcome.value, QVariant(QStringLiteral("later")));
}

TEST_F(MethodChannelTest, SecondAnswerDoesNotReachTheCaller)
{
    served.setMethodCallHandler([](const MethodCall&, MethodResult result) {
        result.success(1);
        result.error(QStringLiteral("late"), QStringLiteral("Too late"));
        result.notImplemented();
        EXPECT_TRUE(result.isAnswered());
    });
    test::LogCapture capture;
    const CallOutcome outcome = call(caller, QStringLiteral("m"));
    ASSERT_TRUE(outcome.value.has_value());
    EXPECT_EQ(*outcome.value, QVariant(1));
    EXPECT_TRUE(capture.contains(QStringLiteral("answered twice")));
}

TEST_F(MethodChannelTest, HandlerThatNeverAnswersGivesNotImplemented)
{
    served.setMethodCallHandler([](const MethodCall&, MethodResult) { });
    test::LogCapture capture;
    rethrownAs<ChannelNotImplementedError>(call(caller, QStringLiteral("m")));
}

TEST_F(MethodChannelTest, ResultOutsideTheValueSetBecomesAnError)
{
    served.setMethodCallHandler([](const MethodCall&, MethodResult result) {
        result.success(QVariant(QStringList{QStringLiteral("a")}));
    });
    test::LogCapture capture;
    const auto error = rethrownAs<PlatformChannelError>(call(caller, QStringLiteral("m")));
    EXPECT_EQ(error.code(), QStringLiteral("invalid_result"));
}

TEST_F(MethodChannelTest, ErrorDetailsOutsideTheValueSetBecomeNull)
{
    served.setMethodCallHandler([](const MethodCall&, MethodResult result) {
        result.error(QStringLiteral("c"), QStringLiteral("m"), QVariant::fromValue(1.5f));
    });
    test::LogCapture capture;
    const auto error = rethrownAs<PlatformChannelError>(call(caller, QStringLiteral("m")));
    EXPECT_EQ(error.code(), QStringLiteral("c"));
    EXPECT_FALSE(error.details().isValid());
}

TEST_F(MethodChannelTest, ArgumentsOutsideTheValueSetThrowAtTheCaller)
{
    serveEcho();
    const CallOutcome outcome = call(caller, QStringLiteral("echo"), QVariant::fromValue(1u));
    rethrownAs<std::invalid_argument>(outcome);
}

TEST_F(MethodChannelTest, UndecodableCallIsAnsweredWithAnError)
{
    bool handled = false;
    served.setMethodCallHandler([&](const MethodCall&, MethodResult result) {
        handled = true;
        result.success();
    });
    std::optional<QByteArray> reply;
    test::LogCapture capture;
    engine.messenger().send(QStringLiteral("tolvane/test"), QByteArray("\x7f", 1),
                            [&](const QByteArray& bytes) { reply = bytes; });
    test::drainEvents();
    EXPECT_FALSE(handled);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->left(1), QByteArray(1, '\x01')) << "an error envelope";
}

TEST_F(MethodChannelTest, UndecodableReplyIsAnInvalidReplyError)
{
    engine.messenger().setMessageHandler(QStringLiteral("tolvane/garbled"),
                                         [](const QByteArray&, const BinaryReply& reply) { reply.send("\x09"); });
    const MethodChannel garbled(QStringLiteral("tolvane/garbled"), &engine.messenger());
    const auto error = rethrownAs<PlatformChannelError>(call(garbled, QStringLiteral("m")));
    EXPECT_EQ(error.code(), QStringLiteral("invalid_reply"));
}

TEST_F(MethodChannelTest, ConcurrentCallsGetTheirOwnReplies)
{
    serveEcho();
    auto first = caller.invokeMethod(QStringLiteral("echo"), 1);
    auto second = caller.invokeMethod(QStringLiteral("echo"), 2);
    const auto secondOutcome = finishCall(std::move(second));
    const auto firstOutcome = finishCall(std::move(first));
    ASSERT_TRUE(firstOutcome && firstOutcome->value);
    ASSERT_TRUE(secondOutcome && secondOutcome->value);
    EXPECT_EQ(*firstOutcome->value, QVariant(1));
    EXPECT_EQ(*secondOutcome->value, QVariant(2));
}

} // namespace
} // namespace vesk
