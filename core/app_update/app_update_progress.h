#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace vesk {

// One state of an update as the screens poll it: "idle", "pending",
// "downloading", "validating", "ready", "installing", "installer_opened",
// "failed" (with a message) or, on the mobile store channels, "store_opened".
struct AppUpdateProgress {
    QString state = QStringLiteral("idle");
    qint64 downloadedBytes = 0;
    qint64 totalBytes = 0;
    QString message;

    // A channel answer; none counts as an empty map.
    [[nodiscard]] static AppUpdateProgress fromMap(const QVariant& answer);
    [[nodiscard]] static AppUpdateProgress of(QString state, qint64 downloadedBytes = 0, qint64 totalBytes = 0);
    [[nodiscard]] static AppUpdateProgress failedWith(QString message);

    [[nodiscard]] bool active() const;
    [[nodiscard]] bool ready() const;
    [[nodiscard]] bool failed() const;
    [[nodiscard]] bool idle() const { return state == u"idle"; }
    // downloaded / total in 0..1; none (indeterminate) without a total.
    [[nodiscard]] std::optional<double> fraction() const;

    bool operator==(const AppUpdateProgress&) const = default;
};

} // namespace vesk
