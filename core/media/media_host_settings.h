#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace vesk {

namespace config {
struct BuildSettings;
}

// The host sets the media trust rules compare against, built once from the
// build settings (lower case, no trailing dots). Every rule takes them as a
// last argument that defaults to the executable's profile, so tests can also
// check a profile with an API base override.
struct MediaHostSettings {
    QString webDomain;
    QString makerDomain;
    QSet<QString> firstPartyHosts;
    QSet<QString> trustedRemoteMediaHosts;
    QSet<QString> mirroredMediaHosts;
    QString sharedObjectStorageHost;
    QSet<QString> trustedS3MediaBuckets;
    // Parsed apiBaseOverride; none when the setting is empty or unparsable.
    std::optional<QUrl> apiBaseOverride;
    // Its host in lower-case ACE form, empty when there is no override.
    QString apiBaseOverrideHost;

    [[nodiscard]] static MediaHostSettings fromBuildSettings(const config::BuildSettings& settings);
    // Built on first use from config::activeBuildSettings().
    [[nodiscard]] static const MediaHostSettings& active();
};

// The host of a URL as the trust rules compare it: lower-case ACE form with
// one trailing "." removed.
[[nodiscard]] QString comparableHost(const QUrl& url);

} // namespace vesk
