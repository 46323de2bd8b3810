#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

class BinaryMessenger;
class ClipboardAccess;
class TimerSource;

// Copies secrets with a 60 s life: first through the native
// "tolvane/secure_clipboard" channel, else onto the system clipboard with
// our own wipe, which runs only while no later copy happened and the
// clipboard still holds the secret.
class SecureClipboard {
public:
    static constexpr qint64 kLifetimeMicros = 60'000'000;

    // Invokes "copy" with {"text", "lifetimeSeconds"}; throws as
    // MethodChannel::invokeMethod does.
    using NativeCopy = std::function<QCoro::Task<QVariant>(QVariantMap)>;

    // clipboard and timers must outlive this object; destroying it drops
    // the pending wipe.
    SecureClipboard(NativeCopy nativeCopy, ClipboardAccess& clipboard, TimerSource& timers);
    ~SecureClipboard();
    SecureClipboard(const SecureClipboard&) = delete;
    SecureClipboard& operator=(const SecureClipboard&) = delete;

    // The native copy on "tolvane/secure_clipboard" through messenger,
    // which must outlive the function.
    [[nodiscard]] static NativeCopy channelCopy(BinaryMessenger& messenger);

    // Completes once the trimmed text is on the clipboard; blank text copies
    // nothing. Failures other than a platform error or "not implemented"
    // are passed on.
    [[nodiscard]] QCoro::Task<void> copySensitiveText(QString text);

    [[nodiscard]] quint64 generation() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace vesk
