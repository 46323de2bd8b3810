#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The widget keys of the theme choice gate and the passcode lock screen
// (objectNames that automation and tests find); QML reads the same through
// GateKeys.
namespace gate_keys {

inline constexpr char16_t kThemeChoiceBanner[] = u"theme-choice-banner";
inline constexpr char16_t kThemeChoiceChange[] = u"theme-choice-change";
inline constexpr char16_t kThemeChoiceSystem[] = u"theme-choice-system";
inline constexpr char16_t kThemeChoiceDialog[] = u"theme-choice-dialog";
inline constexpr char16_t kThemeChoiceClose[] = u"theme-choice-close";
// "theme-choice-" + the option key ("system-option", "light", "dark").
[[nodiscard]] QString themeChoiceOption(const QString& optionKey);

inline constexpr char16_t kPasscodeLockScreen[] = u"passcode-lock-screen";
inline constexpr char16_t kPasscodeLockField[] = u"passcode-lock-field";
inline constexpr char16_t kPasscodeLockMessage[] = u"passcode-lock-message";
inline constexpr char16_t kPasscodeLockSubmit[] = u"passcode-lock-submit";
inline constexpr char16_t kPasscodeLockForgot[] = u"passcode-lock-forgot";
inline constexpr char16_t kPasscodeRecoveryDialog[] = u"passcode-recovery-dialog";
inline constexpr char16_t kPasscodeRecoveryCancel[] = u"passcode-recovery-cancel";
inline constexpr char16_t kPasscodeRecoveryLogout[] = u"passcode-recovery-logout";

} // namespace gate_keys

class GateKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString themeChoiceBanner READ themeChoiceBanner CONSTANT)
    Q_PROPERTY(QString themeChoiceChange READ themeChoiceChange CONSTANT)
    Q_PROPERTY(QString themeChoiceSystem READ themeChoiceSystem CONSTANT)
    Q_PROPERTY(QString themeChoiceDialog READ themeChoiceDialog CONSTANT)
    Q_PROPERTY(QString themeChoiceClose READ themeChoiceClose CONSTANT)
    Q_PROPERTY(QString passcodeLockScreen READ passcodeLockScreen CONSTANT)
    Q_PROPERTY(QString passcodeLockField READ passcodeLockField CONSTANT)
    Q_PROPERTY(QString passcodeLockMessage READ passcodeLockMessage CONSTANT)
    Q_PROPERTY(QString passcodeLockSubmit READ passcodeLockSubmit CONSTANT)
    Q_PROPERTY(QString passcodeLockForgot READ passcodeLockForgot CONSTANT)
    Q_PROPERTY(QString passcodeRecoveryDialog READ passcodeRecoveryDialog CONSTANT)
    Q_PROPERTY(QString passcodeRecoveryCancel READ passcodeRecoveryCancel CONSTANT)
    Q_PROPERTY(QString passcodeRecoveryLogout READ passcodeRecoveryLogout CONSTANT)

public:
    using QObject::QObject;

    Q_INVOKABLE [[nodiscard]] QString themeChoiceOption(const QString& optionKey) const
    {
        return gate_keys::themeChoiceOption(optionKey);
    }

    [[nodiscard]] static QString themeChoiceBanner() { return QString::fromUtf16(gate_keys::kThemeChoiceBanner); }
    [[nodiscard]] static QString themeChoiceChange() { return QString::fromUtf16(gate_keys::kThemeChoiceChange); }
    [[nodiscard]] static QString themeChoiceSystem() { return QString::fromUtf16(gate_keys::kThemeChoiceSystem); }
    [[nodiscard]] static QString themeChoiceDialog() { return QString::fromUtf16(gate_keys::kThemeChoiceDialog); }
    [[nodiscard]] static QString themeChoiceClose() { return QString::fromUtf16(gate_keys::kThemeChoiceClose); }
    [[nodiscard]] static QString passcodeLockScreen() { return QString::fromUtf16(gate_keys::kPasscodeLockScreen); }
    [[nodiscard]] static QString passcodeLockField() { return QString::fromUtf16(gate_keys::kPasscodeLockField); }
    [[nodiscard]] static QString passcodeLockMessage() { return QString::fromUtf16(gate_keys::kPasscodeLockMessage); }
    [[nodiscard]] static QString passcodeLockSubmit() { return QString::fromUtf16(gate_keys::kPasscodeLockSubmit); }
    [[nodiscard]] static QString passcodeLockForgot() { return QString::fromUtf16(gate_keys::kPasscodeLockForgot); }
    [[nodiscard]] static QString passcodeRecoveryDialog() { return QString::fromUtf16(gate_keys::kPasscodeRecoveryDialog); }
    [[nodiscard]] static QString passcodeRecoveryCancel() { return QString::fromUtf16(gate_keys::kPasscodeRecoveryCancel); }
    [[nodiscard]] static QString passcodeRecoveryLogout() { return QString::fromUtf16(gate_keys::kPasscodeRecoveryLogout); }
};

} // namespace vesk
