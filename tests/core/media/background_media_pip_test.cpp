#include "core/media/background_media_pip.h"

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "tests/support/task_probe.h"

#include <QVariantMap>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

const QString kChannel = QString(BackgroundMediaPip::kChannel);

template<typename T>
T run(QCoro::Task<T> task)
{
    TaskProbe<T> probe(std::move(task));
    EXPECT_TRUE(probe.wait());
    EXPECT_FALSE(probe.failed()) << probe.errorText().toStdString();
    return probe.value();
}

void runVoid(QCoro::Task<void> task)
{
    TaskProbe<void> probe(std::move(task));
    EXPECT_TRUE(probe.wait());
    EXPECT_FALSE(probe.failed()) << probe.errorText().toStdString();
}

TEST(BackgroundMediaPipDesktop, EveryCallIsNeutralAndNoActionArrives)
{
    BinaryMessenger messenger;
    BackgroundMediaPip pip(&messenger);
    int actions = 0;
    pip.registerActionHandler(&actions, [&actions](QString, bool) -> QCoro::Task<void> {
        ++actions;
        co_return;
    });
    EXPECT_FALSE(run(pip.prepare(true, 1'000'000, u"Ролик"_qs, u"https://media.vesk.test/a.mp4"_qs, 1.5)));
    EXPECT_FALSE(run(pip.enter(1'000'000, u"Ролик"_qs, u"https://media.vesk.test/a.mp4"_qs, 1.5)));
    EXPECT_EQ(run(pip.exit()), std::nullopt);
    runVoid(pip.updatePlaybackState(true, 1'000'000, 5'000'000));
    EXPECT_EQ(actions, 0);

    BackgroundMediaPip unserved(nullptr);
    EXPECT_FALSE(run(unserved.enter(0, {}, {}, 1)));
    EXPECT_EQ(run(unserved.exit()), std::nullopt);
}

// The platform's side: a handler on the channel that records the calls and
// answers what the test set.
class BackgroundMediaPipChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform.setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
            methods.append(call.method);
            arguments.append(call.arguments);
            if (call.method == u"fail") {
                result.error(u"boom"_qs, u"boom"_qs);
                return;
            }
            result.success(answer);
        });
    }

    QVariantMap lastArguments() const { return arguments.last().toMap(); }

    // What the platform sends back to the application.
    void sendAction(const QVariant& args)
    {
        const MethodChannel toApp(kChannel, &inbound);
        TaskProbe<QVariant> probe(toApp.invokeMethod(u"mediaAction"_qs, args));
        ASSERT_TRUE(probe.wait());
    }

    BinaryMessenger outbound;
    BinaryMessenger inbound;
    MethodChannel platform{kChannel, &outbound};
    BackgroundMediaPip pip{&outbound, &inbound};
    QStringList methods;
    QVariantList arguments;
    QVariant answer;
};

TEST_F(BackgroundMediaPipChannelTest, SendsWholeMillisecondsAndASaneAspectRatio)
{
    answer = true;
    EXPECT_TRUE(run(pip.prepare(false, 1'500'999, u"Выпуск"_qs, u"http://127.0.0.1:4000/v"_qs, 2.0)));
    EXPECT_EQ(methods.last(), u"preparePip");
    QVariantMap sent = lastArguments();
    EXPECT_EQ(sent.value(u"positionMs"_qs).toLongLong(), 1500);
    EXPECT_EQ(sent.value(u"aspectRatio"_qs).toDouble(), 2.0);
    EXPECT_EQ(sent.value(u"title"_qs).toString(), u"Выпуск");
    EXPECT_EQ(sent.value(u"url"_qs).toString(), u"http://127.0.0.1:4000/v");
    EXPECT_FALSE(sent.value(u"playing"_qs).toBool());

    for (const double ratio : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(run(pip.enter(0, {}, {}, ratio)));
        EXPECT_EQ(methods.last(), u"enterPip");
        EXPECT_EQ(lastArguments().value(u"aspectRatio"_qs).toDouble(), 1.7777777777777777) << ratio;
        EXPECT_TRUE(lastArguments().value(u"playing"_qs).toBool());
    }

    for (const QVariant& neutral : {QVariant(), QVariant(u"true"_qs), QVariant(1), QVariant(false)}) {
        answer = neutral;
        EXPECT_FALSE(run(pip.enter(0, {}, {}, 1))) << neutral.toString().toStdString();
    }

    runVoid(pip.updatePlaybackState(true));
    EXPECT_EQ(methods.last(), u"updatePlaybackState");
    EXPECT_EQ(lastArguments().keys(), QStringList({u"playing"_qs, u"title"_qs}));
    EXPECT_EQ(lastArguments().value(u"title"_qs).toString(), u"VESK");
    runVoid(pip.updatePlaybackState(false, 2'000'999, 9'000'000, u"Голосовое сообщение"_qs));
    EXPECT_EQ(lastArguments().value(u"positionMs"_qs).toLongLong(), 2000);
    EXPECT_EQ(lastArguments().value(u"durationMs"_qs).toLongLong(), 9000);
}

struct ExitCase {
    const char* name;
    QVariant answer;
    std::optional<qint64> micros;
};

class BackgroundMediaPipExitTest : public BackgroundMediaPipChannelTest,
                                   public ::testing::WithParamInterface<ExitCase> {};

TEST_P(BackgroundMediaPipExitTest, ReadsThePositionOrGivesNone)
{
    answer = GetParam().answer;
    EXPECT_EQ(run(pip.exit()), GetParam().micros);
    EXPECT_EQ(methods.last(), u"exitPip");
    EXPECT_FALSE(arguments.last().isValid());
}

QVariantMap positionAnswer(const QVariant& value)
{
    return {{u"positionMs"_qs, value}};
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BackgroundMediaPipExitTest,
    ::testing::Values(ExitCase{"text", positionAnswer(u"2500"_qs), 2'500'000},
                      ExitCase{"integer", positionAnswer(2500), 2'500'000},
                      ExitCase{"real", positionAnswer(2500.9), 2'500'000},
                      ExitCase{"zero", positionAnswer(0), 0},
                      ExitCase{"negative", positionAnswer(-1), std::nullopt},
                      ExitCase{"not a number", positionAnswer(u"x"_qs), std::nullopt},
                      ExitCase{"huge", positionAnswer(qint64(9'000'000'000'000'000'000)), std::nullopt},
                      ExitCase{"absent", QVariantMap{}, std::nullopt},
                      ExitCase{"not a map", QVariant(2500), std::nullopt},
                      ExitCase{"nothing", QVariant(), std::nullopt}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(BackgroundMediaPipChannelTest, AnErrorAnswerIsNeutralToo)
{
    platform.setMethodCallHandler([](const MethodCall&, MethodResult result) { result.error(u"pip_failed"_qs, u"no"_qs); });
    EXPECT_FALSE(run(pip.enter(0, {}, {}, 1)));
    EXPECT_EQ(run(pip.exit()), std::nullopt);
}

TEST_F(BackgroundMediaPipChannelTest, ActionsGoToTheLatestOwner)
{
    QStringList heard;
    const auto handlerOf = [&heard](QString owner) {
        return [&heard, owner](QString action, bool playing) -> QCoro::Task<void> {
            heard.append(owner + u':' + action + u':' + (playing ? u"1"_qs : u"0"_qs));
            co_return;
        };
    };
    int first = 0;
    int second = 0;
    sendAction(QVariantMap{{u"action"_qs, u"play"_qs}});
    EXPECT_TRUE(heard.isEmpty()) << "nothing is installed before a handler registers";
    pip.registerActionHandler(&first, handlerOf(u"first"_qs));
    pip.registerActionHandler(&second, handlerOf(u"second"_qs));
    sendAction(QVariantMap{{u"action"_qs, u"toggle"_qs}, {u"playing"_qs, true}});
    pip.unregisterActionHandler(&second);
    sendAction(QVariantMap{{u"action"_qs, u"pause"_qs}, {u"playing"_qs, u"true"_qs}});
    pip.registerActionHandler(&second, handlerOf(u"second"_qs));
    pip.registerActionHandler(&first, handlerOf(u"first"_qs));
    sendAction(u"close"_qs);
    EXPECT_EQ(heard, QStringList({u"second:toggle:1"_qs, u"first:pause:0"_qs, u"first::0"_qs}));

    pip.unregisterActionHandler(&first);
    pip.unregisterActionHandler(&second);
    sendAction(QVariantMap{{u"action"_qs, u"close"_qs}});
    EXPECT_EQ(heard.size(), 3) << "with no handler the action is dropped";
}

} // namespace
} // namespace vesk::test
