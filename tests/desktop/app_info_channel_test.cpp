#include "desktop/app_info_channel.h"
#include "desktop/host_channels.h"
#include "engine/host_channel_names.h"
#include "engine/vesk_engine.h"
#include "tests/desktop/channel_call.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vesk {
namespace {

using test::ChannelAnswer;

const QString kAppInfo = QString(host_channels::kAppInfo);

AppInfoSources fixedSources(std::optional<QString> folder, QVariantMap proxy = {})
{
    return AppInfoSources{
        .updateDirectory = [folder] { return folder; },
        .systemProxy = [proxy] { return proxy; },
    };
}

TEST(AppInfoChannel, GetInfoAnswersTheDesktopEditionsValuesWithTheirTypes)
{
    VeskEngine engine;
    const AppInfoChannel channel(engine.messenger(), fixedSources(QStringLiteral("/home/u/.local/share/Vesk/updates")));
    const ChannelAnswer answer = test::callChannel(engine, kAppInfo, QStringLiteral("getInfo"));
    ASSERT_EQ(answer.kind, ChannelAnswer::Kind::Success);
    const QVariantMap info = answer.value.toMap();
    struct Row {
        const char* key;
        QVariant value;
        QMetaType::Type type;
    };
    const Row rows[] = {
        {"platform", QStringLiteral("windows"), QMetaType::QString},
        {"version", QStringLiteral("2.0.61+161"), QMetaType::QString},
        {"buildNumber", QVariant::fromValue<qlonglong>(161), QMetaType::LongLong},
        {"packageName", QStringLiteral("app.tolvane.windows"), QMetaType::QString},
        {"installerStore", QStringLiteral("site"), QMetaType::QString},
        {"distribution", QStringLiteral("site"), QMetaType::QString},
        {"updateDirectory", QStringLiteral("/home/u/.local/share/Vesk/updates"), QMetaType::QString},
    };
    EXPECT_EQ(info.size(), static_cast<qsizetype>(std::size(rows)));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const QVariant value = info.value(QString::fromLatin1(row.key));
        // int32 and int64 stay apart across the codec: 161 arrives as int64.
        EXPECT_EQ(value.typeId(), static_cast<int>(row.type));
        EXPECT_EQ(value, row.value);
    }
}

TEST(AppInfoChannel, GetInfoWithoutAnUpdateFolderIsTheUnavailableError)
{
    VeskEngine engine;
    const AppInfoChannel channel(engine.messenger(), fixedSources(std::nullopt));
    const ChannelAnswer answer = test::callChannel(engine, kAppInfo, QStringLiteral("getInfo"), QStringLiteral("ignored"));
    ASSERT_EQ(answer.kind, ChannelAnswer::Kind::Error);
    EXPECT_EQ(answer.code, QStringLiteral("app_info_unavailable"));
    EXPECT_EQ(answer.message, QStringLiteral("Windows update directory is unavailable"));
}

TEST(AppInfoChannel, GetSystemProxyAnswersTheSourcesMapAndNeverAnError)
{
    const QVariantMap manual{{QStringLiteral("proxy"), QStringLiteral("http=proxy.lan:3128")},
                             {QStringLiteral("bypass"), QStringLiteral("<local>")}};
    for (const QVariantMap& proxy : {QVariantMap(), manual}) {
        VeskEngine engine;
        const AppInfoChannel channel(engine.messenger(), fixedSources(std::nullopt, proxy));
        const ChannelAnswer answer = test::callChannel(engine, kAppInfo, QStringLiteral("getSystemProxy"), 42);
        ASSERT_EQ(answer.kind, ChannelAnswer::Kind::Success);
        EXPECT_EQ(answer.value.typeId(), QMetaType::QVariantMap);
        EXPECT_EQ(answer.value.toMap(), proxy);
    }
}

TEST(AppInfoChannel, TheDesktopProxySourceAnswersOnlyProxyAndBypassStrings)
{
    // Whatever the desktop is set to: at most these two keys, as strings.
    const QVariantMap proxy = desktopAppInfoSources().systemProxy();
    for (auto it = proxy.cbegin(); it != proxy.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_TRUE(it.key() == u"proxy" || it.key() == u"bypass");
        EXPECT_EQ(it.value().typeId(), QMetaType::QString);
    }
}

TEST(AppInfoChannel, MethodsTheAppTriesAndUnknownOnesAreNotImplemented)
{
    VeskEngine engine;
    const AppInfoChannel channel(engine.messenger(), fixedSources(QStringLiteral("/x")));
    for (const char* method : {"startUpdate", "updateProgress", "openStore", "installupdate", "getinfo", "GetInfo"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(test::callChannel(engine, kAppInfo, QString::fromLatin1(method), QVariantMap()).kind,
                  ChannelAnswer::Kind::NotImplemented);
    }
}

TEST(AppInfoChannel, HostChannelsServeGetInfoWithTheSourcesTheyAreGiven)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    VeskEngine engine;
    AppInfoSources sources = fixedSources(std::nullopt);
    sources.updateDirectory = [path = home.path()] { return std::optional<QString>(path + QStringLiteral("/u")); };
    const HostChannels channels(engine.messenger(), nullptr, sources);
    const ChannelAnswer info = test::callChannel(engine, kAppInfo, QStringLiteral("getInfo"));
    ASSERT_EQ(info.kind, ChannelAnswer::Kind::Success);
    EXPECT_EQ(info.value.toMap().value(QStringLiteral("updateDirectory")).toString(), home.path() + QStringLiteral("/u"));
    const ChannelAnswer theme = test::callChannel(engine, QString(host_channels::kTheme), QStringLiteral("setDarkMode"), true);
    EXPECT_EQ(theme.kind, ChannelAnswer::Kind::Success);
}

} // namespace
} // namespace vesk
