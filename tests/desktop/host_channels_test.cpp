#include "desktop/host_channels.h"
#include "engine/binary_messenger.h"
#include "engine/channel_not_implemented_error.h"
#include "engine/host_channel_names.h"
#include "engine/method_channel.h"
#include "engine/vesk_engine.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>
#include <optional>

namespace vesk {
namespace {

const QStringList kHostChannels{QString(host_channels::kVoiceRecorder), QString(host_channels::kVideoEditor),
                                QString(host_channels::kTheme), QString(host_channels::kMediaExport),
                                QString(host_channels::kAppInfo)};

struct Outcome {
    bool finished = false;
    std::exception_ptr error;
};

QCoro::Task<> recordCall(QCoro::Task<QVariant> call, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await std::move(call);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
}

// True when the call ended as "not implemented".
bool answersNotImplemented(VeskEngine& engine, const QString& channel, const QString& method, const QVariant& argument)
{
    const MethodChannel caller(channel, &engine.messenger());
    auto outcome = std::make_shared<Outcome>();
    auto task = recordCall(caller.invokeMethod(method, argument), outcome);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (outcome->finished) {
            loop.quit();
        }
    });
    poll.start(5);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!outcome->finished || !outcome->error) {
        return false;
    }
    try {
        std::rethrow_exception(outcome->error);
    } catch (const ChannelNotImplementedError& error) {
        return error.channel() == channel && error.method() == method;
    } catch (...) {
        return false;
    }
}

TEST(HostChannels, ServesTheFiveChannels)
{
    VeskEngine engine;
    const HostChannels channels(engine.messenger());
    for (const QString& name : kHostChannels) {
        EXPECT_TRUE(engine.messenger().hasMessageHandler(name)) << name.toStdString();
    }
}

TEST(HostChannels, EveryUnservedMethodAnswersNotImplemented)
{
    VeskEngine engine;
    const HostChannels channels(engine.messenger());
    const QList<std::pair<QString, QVariant>> calls{
        {QStringLiteral("setDarkMode"), true},
        {QStringLiteral("getInfo"), QVariant()},
        {QStringLiteral("save"), QVariantMap{{QStringLiteral("path"), QStringLiteral("/tmp/a.mp4")}}},
        {QStringLiteral("start"), QVariant()},
    };
    for (const QString& name : kHostChannels) {
        for (const auto& [method, argument] : calls) {
            // Served since their handlers landed (their own tests); media
            // export refuses every argument that is not a map first.
            if ((name == host_channels::kTheme && method == u"setDarkMode") ||
                (name == host_channels::kAppInfo && method == u"getInfo") ||
                (name == host_channels::kMediaExport && (method == u"save" || argument.typeId() != QMetaType::QVariantMap)) ||
                (name == host_channels::kVoiceRecorder && method == u"start")) {
                continue;
            }
            EXPECT_TRUE(answersNotImplemented(engine, name, method, argument))
                << name.toStdString() << " " << method.toStdString();
        }
    }
}

TEST(HostChannels, ReleaseRemovesEveryHandler)
{
    VeskEngine engine;
    HostChannels channels(engine.messenger());
    channels.release();
    for (const QString& name : kHostChannels) {
        EXPECT_FALSE(engine.messenger().hasMessageHandler(name)) << name.toStdString();
    }
    channels.release(); // a second release is harmless
}

TEST(HostChannels, DestructionReleases)
{
    VeskEngine engine;
    {
        const HostChannels channels(engine.messenger());
    }
    for (const QString& name : kHostChannels) {
        EXPECT_FALSE(engine.messenger().hasMessageHandler(name)) << name.toStdString();
    }
}

} // namespace
} // namespace vesk
