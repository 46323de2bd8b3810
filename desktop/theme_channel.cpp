#include "desktop/theme_channel.h"

#include "desktop/window_theme_hint.h"
#include "engine/host_channel_names.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"

namespace vesk {

ThemeChannel::ThemeChannel(BinaryMessenger& messenger, WindowThemeHint* hint)
    : m_hint(hint), m_channel(std::make_unique<MethodChannel>(QString(host_channels::kTheme), &messenger))
{
    m_channel->setMethodCallHandler([this](const MethodCall& call, MethodResult result) { handle(call, result); });
}

ThemeChannel::~ThemeChannel() = default;

void ThemeChannel::handle(const MethodCall& call, const MethodResult& result) const
{
    if (call.method != u"setDarkMode") {
        result.notImplemented();
        return;
    }
    // Exactly a bool: 0, 1 or "true" are refused.
    if (call.arguments.typeId() != QMetaType::Bool) {
        result.error(QStringLiteral("invalid_argument"), QStringLiteral("Expected a boolean dark mode"));
        return;
    }
    if (m_hint) {
        m_hint->setDarkFrame(call.arguments.toBool());
    }
    result.success(true);
}

} // namespace vesk
