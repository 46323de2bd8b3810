#include "shared/clipboard/secure_clipboard.h"

#include "core/util/async/timer_source.h"
#include "engine/channel_not_implemented_error.h"
#include "engine/method_channel.h"
#include "engine/platform_channel_error.h"
#include "shared/clipboard/clipboard_access.h"

namespace vesk {

struct SecureClipboard::State {
    NativeCopy nativeCopy;
    ClipboardAccess* clipboard = nullptr;
    TimerSource* timers = nullptr;
    quint64 generation = 0;
    TimerHandle pendingWipe;
};

namespace {

void wipeIfUnchanged(const std::shared_ptr<SecureClipboard::State>& state, quint64 generation, const QString& text)
{
    if (state->generation != generation) {
        return;
    }
    if (state->clipboard->plainText() == text && state->generation == generation) {
        state->clipboard->clear();
    }
}

QCoro::Task<QVariant> invokeNativeCopy(BinaryMessenger* messenger, QVariantMap arguments)
{
    const MethodChannel channel(QStringLiteral("tolvane/secure_clipboard"), messenger);
    QCoro::Task<QVariant> call = channel.invokeMethod(QStringLiteral("copy"), QVariant(arguments));
    co_return co_await std::move(call);
}

} // namespace

SecureClipboard::SecureClipboard(NativeCopy nativeCopy, ClipboardAccess& clipboard, TimerSource& timers)
    : m_state(std::make_shared<State>())
{
    m_state->nativeCopy = std::move(nativeCopy);
    m_state->clipboard = &clipboard;
    m_state->timers = &timers;
}

SecureClipboard::~SecureClipboard() = default;

SecureClipboard::NativeCopy SecureClipboard::channelCopy(BinaryMessenger& messenger)
{
    return [messenger = &messenger](QVariantMap arguments) { return invokeNativeCopy(messenger, std::move(arguments)); };
}

quint64 SecureClipboard::generation() const
{
    return m_state->generation;
}

QCoro::Task<void> SecureClipboard::copySensitiveText(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        co_return;
    }
    const std::shared_ptr<State> state = m_state;
    const quint64 generation = ++state->generation;
    if (state->nativeCopy) {
        QVariantMap arguments{
            {QStringLiteral("text"), trimmed},
            {QStringLiteral("lifetimeSeconds"), 60},
        };
        bool nativeOwnsIt = false;
        try {
            QCoro::Task<QVariant> call = state->nativeCopy(std::move(arguments));
            const QVariant reply = co_await std::move(call);
            nativeOwnsIt = reply.typeId() == QMetaType::Bool && reply.toBool();
        } catch (const PlatformChannelError&) {
        } catch (const ChannelNotImplementedError&) {
        }
        if (nativeOwnsIt) {
            co_return;
        }
    }
    state->clipboard->setSecretText(trimmed);
    std::function<void()> wipe = [weak = std::weak_ptr<State>(state), generation, trimmed] {
        if (const std::shared_ptr<State> alive = weak.lock()) {
            wipeIfUnchanged(alive, generation, trimmed);
        }
    };
    // A later copy replaces (and so cancels) the earlier wipe; the
    // generation check guards it as well.
    state->pendingWipe = state->timers->schedule(kLifetimeMicros, std::move(wipe));
}

} // namespace vesk
