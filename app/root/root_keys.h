#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The objectNames of the root's layers and start-up screens, for QML and tests.
class RootKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString mainStack READ mainStack CONSTANT)
    Q_PROPERTY(QString lockLayer READ lockLayer CONSTANT)
    Q_PROPERTY(QString overlayLayer READ overlayLayer CONSTANT)
    Q_PROPERTY(QString offlineStrip READ offlineStrip CONSTANT)
    Q_PROPERTY(QString offlineStripRetry READ offlineStripRetry CONSTANT)
    Q_PROPERTY(QString connectionFailureRetry READ connectionFailureRetry CONSTANT)
    Q_PROPERTY(QString startupRetry READ startupRetry CONSTANT)
    Q_PROPERTY(QString startupSignOut READ startupSignOut CONSTANT)
    Q_PROPERTY(QString errorSurface READ errorSurface CONSTANT)
    Q_PROPERTY(QString updateOverlay READ updateOverlay CONSTANT)
    Q_PROPERTY(QString progressCard READ progressCard CONSTANT)
    Q_PROPERTY(QString banner READ banner CONSTANT)

public:
    explicit RootKeys(QObject* parent = nullptr) : QObject(parent) {}

    // The page that shows one home ("root-home-shell", "root-home-splash", ...).
    Q_INVOKABLE static QString home(const QString& homeName) { return QStringLiteral("root-home-") + homeName; }

    [[nodiscard]] static QString mainStack() { return QStringLiteral("root-main-stack"); }
    [[nodiscard]] static QString lockLayer() { return QStringLiteral("root-lock-layer"); }
    [[nodiscard]] static QString overlayLayer() { return QStringLiteral("root-overlay-layer"); }
    [[nodiscard]] static QString offlineStrip() { return QStringLiteral("root-offline-strip"); }
    [[nodiscard]] static QString offlineStripRetry() { return QStringLiteral("root-offline-strip-retry"); }
    [[nodiscard]] static QString connectionFailureRetry() { return QStringLiteral("root-connection-failure-retry"); }
    [[nodiscard]] static QString startupRetry() { return QStringLiteral("account-startup-retry"); }
    [[nodiscard]] static QString startupSignOut() { return QStringLiteral("account-startup-sign-out"); }
    [[nodiscard]] static QString errorSurface() { return QStringLiteral("release-error-surface"); }
    [[nodiscard]] static QString updateOverlay() { return QStringLiteral("root-update-overlay"); }
    [[nodiscard]] static QString progressCard() { return QStringLiteral("root-progress-card"); }
    [[nodiscard]] static QString banner() { return QStringLiteral("root-banner"); }
};

} // namespace vesk
