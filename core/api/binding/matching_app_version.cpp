#include "core/api/binding/matching_app_version.h"

#include "core/json/json_value.h"

#include <QRegularExpression>

#include <optional>

namespace vesk {

namespace {

// The x.y.z part, when the version matches and its build part (if any) is ours.
std::optional<QString> versionCore(const QString& version, qint64 build)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{1,5}\\.[0-9]{1,5}\\.[0-9]{1,5})(?:\\+([1-9][0-9]{0,9}))?")));
    const QRegularExpressionMatch match = pattern.match(version);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    if (match.hasCaptured(2) && match.captured(2) != QString::number(build)) {
        return std::nullopt;
    }
    return match.captured(1);
}

} // namespace

bool matchingAppVersion(const JsonValue& payloadVersion, const QString& installedVersion, const QString& channel,
                        qint64 build)
{
    if (payloadVersion.isString() && payloadVersion.toString() == installedVersion) {
        return true;
    }
    if (channel != kWindowsInstallerChannel || !payloadVersion.isString()) {
        return false;
    }
    const std::optional<QString> installed = versionCore(installedVersion, build);
    return installed && versionCore(payloadVersion.toString(), build) == installed;
}

} // namespace vesk
