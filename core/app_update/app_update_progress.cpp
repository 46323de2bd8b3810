#include "core/app_update/app_update_progress.h"

#include "core/app_update/policy_values.h"

#include <QVariantMap>

#include <algorithm>

namespace vesk {

AppUpdateProgress AppUpdateProgress::fromMap(const QVariant& answer)
{
    const QVariantMap map = answer.typeId() == QMetaType::QVariantMap ? answer.toMap() : QVariantMap();
    AppUpdateProgress progress;
    progress.state = policy_values::text(map.value(QStringLiteral("state")), QStringLiteral("idle")).toLower();
    progress.downloadedBytes = policy_values::integer(map.value(QStringLiteral("downloadedBytes")));
    progress.totalBytes = policy_values::integer(map.value(QStringLiteral("totalBytes")));
    progress.message = policy_values::text(map.value(QStringLiteral("message")));
    return progress;
}

AppUpdateProgress AppUpdateProgress::of(QString state, qint64 downloadedBytes, qint64 totalBytes)
{
    AppUpdateProgress progress;
    progress.state = std::move(state);
    progress.downloadedBytes = downloadedBytes;
    progress.totalBytes = totalBytes;
    return progress;
}

AppUpdateProgress AppUpdateProgress::failedWith(QString message)
{
    AppUpdateProgress progress = of(QStringLiteral("failed"));
    progress.message = std::move(message);
    return progress;
}

bool AppUpdateProgress::active() const
{
    return state == u"pending" || state == u"downloading" || state == u"validating" || state == u"installing";
}

bool AppUpdateProgress::ready() const
{
    return state == u"ready" || state == u"installer_opened";
}

bool AppUpdateProgress::failed() const
{
    return state == u"failed";
}

std::optional<double> AppUpdateProgress::fraction() const
{
    if (totalBytes < 1) {
        return std::nullopt;
    }
    return std::clamp(static_cast<double>(downloadedBytes) / static_cast<double>(totalBytes), 0.0, 1.0);
}

} // namespace vesk
