#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The shell's widget keys: "shell-floating-navigation", and per section
// "shell-nav-<id>" for its button and "shell-section-<id>" for its page.
namespace shell_keys {
inline constexpr char16_t kFloatingNavigation[] = u"shell-floating-navigation";
// The guard pages while the state changes under the shell.
inline constexpr char16_t kSessionRetry[] = u"shell-session-retry";
inline constexpr char16_t kSessionRetryButton[] = u"shell-session-retry-button";
inline constexpr char16_t kSignIn[] = u"shell-sign-in";
[[nodiscard]] QString navButton(int index);
[[nodiscard]] QString section(int index);
} // namespace shell_keys

class ShellKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString floatingNavigation READ floatingNavigation CONSTANT)
    Q_PROPERTY(QString sessionRetry READ sessionRetry CONSTANT)
    Q_PROPERTY(QString sessionRetryButton READ sessionRetryButton CONSTANT)
    Q_PROPERTY(QString signIn READ signIn CONSTANT)

public:
    using QObject::QObject;

    Q_INVOKABLE [[nodiscard]] QString navButton(int index) const { return shell_keys::navButton(index); }
    Q_INVOKABLE [[nodiscard]] QString section(int index) const { return shell_keys::section(index); }
    [[nodiscard]] QString floatingNavigation() const { return QString::fromUtf16(shell_keys::kFloatingNavigation); }
    [[nodiscard]] QString sessionRetry() const { return QString::fromUtf16(shell_keys::kSessionRetry); }
    [[nodiscard]] QString sessionRetryButton() const { return QString::fromUtf16(shell_keys::kSessionRetryButton); }
    [[nodiscard]] QString signIn() const { return QString::fromUtf16(shell_keys::kSignIn); }
};

} // namespace vesk
