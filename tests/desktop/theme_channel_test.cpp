#include "desktop/theme_channel.h"
#include "desktop/window_theme_hint.h"
#include "engine/host_channel_names.h"
#include "engine/vesk_engine.h"
#include "tests/desktop/channel_call.h"

#include <QWindow>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::ChannelAnswer;

class RecordingHint final : public WindowThemeHint {
public:
    void setDarkFrame(bool dark) override { requests.append(dark); }
    QList<bool> requests;
};

const QString kTheme = QString(host_channels::kTheme);

TEST(ThemeChannel, SetDarkModeHandsTheBoolToTheWindowAndAnswersTrue)
{
    VeskEngine engine;
    RecordingHint hint;
    const ThemeChannel channel(engine.messenger(), &hint);
    for (const bool dark : {true, false}) {
        const ChannelAnswer answer = test::callChannel(engine, kTheme, QStringLiteral("setDarkMode"), dark);
        ASSERT_EQ(answer.kind, ChannelAnswer::Kind::Success);
        EXPECT_EQ(answer.value.typeId(), QMetaType::Bool);
        EXPECT_TRUE(answer.value.toBool());
    }
    EXPECT_EQ(hint.requests, (QList<bool>{true, false}));
}

TEST(ThemeChannel, ANonBoolArgumentIsRefusedAndChangesNothing)
{
    VeskEngine engine;
    RecordingHint hint;
    const ThemeChannel channel(engine.messenger(), &hint);
    const QList<QVariant> arguments{QVariant(), QVariant(0), QVariant(1), QVariant::fromValue<qlonglong>(1),
                                    QVariant(QStringLiteral("true")), QVariant(1.0),
                                    QVariant(QVariantMap{{QStringLiteral("dark"), true}})};
    for (const QVariant& argument : arguments) {
        SCOPED_TRACE(argument.typeName() ? argument.typeName() : "null");
        const ChannelAnswer answer = test::callChannel(engine, kTheme, QStringLiteral("setDarkMode"), argument);
        ASSERT_EQ(answer.kind, ChannelAnswer::Kind::Error);
        EXPECT_EQ(answer.code, QStringLiteral("invalid_argument"));
        EXPECT_EQ(answer.message, QStringLiteral("Expected a boolean dark mode"));
        EXPECT_FALSE(answer.details.isValid() && !answer.details.isNull());
    }
    EXPECT_TRUE(hint.requests.isEmpty());
}

TEST(ThemeChannel, OtherMethodsAreNotImplemented)
{
    VeskEngine engine;
    RecordingHint hint;
    const ThemeChannel channel(engine.messenger(), &hint);
    for (const char* method : {"setdarkmode", "SetDarkMode", "setLightMode", ""}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(test::callChannel(engine, kTheme, QString::fromLatin1(method), true).kind,
                  ChannelAnswer::Kind::NotImplemented);
    }
    EXPECT_TRUE(hint.requests.isEmpty());
}

TEST(ThemeChannel, TheDesktopHintRecordsTheRequestOnTheWindow)
{
    // Offscreen there is no X11 property to set; the request is still kept.
    QWindow window;
    DesktopWindowThemeHint hint(&window);
    hint.setDarkFrame(true);
    EXPECT_EQ(window.property("veskDarkFrame"), QVariant(true));
    hint.setDarkFrame(false);
    EXPECT_EQ(window.property("veskDarkFrame"), QVariant(false));
}

TEST(ThemeChannel, TheDesktopHintOutlivesItsWindowHarmlessly)
{
    auto window = std::make_unique<QWindow>();
    DesktopWindowThemeHint hint(window.get());
    window.reset();
    hint.setDarkFrame(true);
}

} // namespace
} // namespace vesk
