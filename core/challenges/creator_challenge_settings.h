#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace vesk {

namespace config {
struct BuildSettings;
}

// The values the challenge rules compare against: the service's site and
// download page, and the web hosts of each outside platform.
struct CreatorChallengeSettings {
    // https, the service's web domain, "/".
    QString siteAddress;
    // The site address followed by "#download".
    QString downloadPageAddress;
    // Lower-case hosts by platform id.
    QMap<QString, QStringList> platformHosts;
    // Two hosts that also take part in the link rules.
    QString youtubeShortLinkHost;
    QString twitchClipsHost;

    [[nodiscard]] static CreatorChallengeSettings fromBuildSettings(const config::BuildSettings& settings);
    // Built on first use from config::activeBuildSettings().
    [[nodiscard]] static const CreatorChallengeSettings& active();
};

} // namespace vesk
