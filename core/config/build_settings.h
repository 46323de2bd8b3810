#pragma once

#include <QString>
#include <QStringList>

// The service's host names and bases, fixed when the program is built.
//
// Every host list that decides what the client trusts comes from here and
// from nowhere else: never from the environment or from preferences, since
// an override there would make any host trusted. Two profiles exist:
// production (linked by default) and the test profile on *.vesk.test, which
// a test executable selects by linking the object library
// vesk_build_profile_test (its definition of activeBuildSettings() replaces
// the production one at link time).
namespace vesk::config {

struct BuildSettings {
    // The service's web domain ("the site"); the default API base lives on it.
    QString webDomain;
    // The maker's API domain (the service's second domain).
    QString makerDomain;
    // The maker's dedicated media and CDN hosts.
    QString mediaHost;
    QString cdnHost;
    // The "api" label of the maker's domain, one of the ad overlays' hosts.
    QString makerApiHost;
    // The API base the client starts from: https, the web domain, "/api".
    QString defaultApiBaseUrl;
    // Shared S3-compatible object storage and its trusted buckets as a
    // comma-separated text (trimmed, lower-cased, empty items dropped).
    QString sharedObjectStorageHost;
    QString trustedS3MediaBuckets;
    // For each of the two GIF providers: bare domain, www, two media hosts.
    QStringList gifProviderHosts;
    // An extra API base whose host counts as trusted and scoped media; empty
    // in every shipped profile.
    QString apiBaseOverride;
    // Host suffixes a network route may use, comma-separated.
    QString routeHostSuffixes;

    // Derived lists, all lower case, duplicates removed, in a fixed order.

    // The web domain, its www subdomain, the maker's domain and its www
    // subdomain.
    [[nodiscard]] QStringList firstPartyHosts() const;
    // The first-party hosts, the media and CDN hosts, the object storage and
    // the GIF providers' hosts.
    [[nodiscard]] QStringList trustedRemoteMediaHosts() const;
    // The maker's media and CDN hosts: a media path on them never keeps "/api".
    [[nodiscard]] QStringList mirroredMediaHosts() const;
    [[nodiscard]] QStringList dedicatedMediaHosts() const;
    // The buckets of trustedS3MediaBuckets as a list.
    [[nodiscard]] QStringList trustedS3MediaBucketList() const;
    // The hosts a clip ad overlay's media and click links may use: the web
    // domain bare and www, the maker's domain bare and www, its api, media
    // and cdn hosts.
    [[nodiscard]] QStringList shortAdServiceHosts() const;
    // Domains whose subdomains may serve donation assets: the web domain and
    // the maker's domain.
    [[nodiscard]] QStringList donationAssetDomains() const;
    // routeHostSuffixes as a list: trimmed, lower-cased, one leading "." off.
    [[nodiscard]] QStringList routeHostSuffixList() const;
    // The host of defaultApiBaseUrl, lower case.
    [[nodiscard]] QString defaultApiHost() const;
    // The service's install page: https, the web domain, "/install".
    [[nodiscard]] QString installUrl() const;
    // Every host name the profile names (for the test hosts file).
    [[nodiscard]] QStringList serviceHostNames() const;
};

// The values shipped with the program.
[[nodiscard]] BuildSettings productionBuildSettings();
// The test profile on *.vesk.test.
[[nodiscard]] BuildSettings testBuildSettings();

// The profile this executable was linked with. Production unless the
// executable links vesk_build_profile_test.
[[nodiscard]] const BuildSettings& activeBuildSettings();

} // namespace vesk::config
