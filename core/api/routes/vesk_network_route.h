#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

namespace vesk {

class JsonObject;
class VeskRouteTrustPolicy;

// One way to the service: an API base ("/api") and a realtime URL ("/ws/events/").
class VeskNetworkRoute {
public:
    VeskNetworkRoute(QString id, int priority, QUrl apiBaseUrl, QUrl realtimeUrl);

    // The bootstrap primary route of a base URL; throws ArgumentError
    // "Unsafe Vesk API base URL" when it fails the transport check.
    [[nodiscard]] static VeskNetworkRoute primary(const QString& baseUrl);
    // A manifest or binding entry; throws FormatError with the reader's messages.
    [[nodiscard]] static VeskNetworkRoute fromJson(const JsonObject& entry, const VeskRouteTrustPolicy& policy);
    [[nodiscard]] static bool validTransportUri(const QUrl& uri, QStringView expectedPath,
                                                const VeskRouteTrustPolicy& policy,
                                                const QStringList& allowedSchemes);

    [[nodiscard]] const QString& id() const noexcept { return m_id; }
    [[nodiscard]] int priority() const noexcept { return m_priority; }
    [[nodiscard]] const QUrl& apiBaseUrl() const noexcept { return m_apiBaseUrl; }
    [[nodiscard]] const QUrl& realtimeUrl() const noexcept { return m_realtimeUrl; }

    // The API base joined with a path ("/api/x/", "x/" and "/x/" alike).
    [[nodiscard]] QUrl apiUri(QStringView path) const;
    [[nodiscard]] QUrl realtimeFor(QStringView path) const;

    [[nodiscard]] bool isSameEndpoint(const VeskNetworkRoute& other) const;

    friend bool operator==(const VeskNetworkRoute& a, const VeskNetworkRoute& b);

    static constexpr int kPrimaryPriority = -1;
    static constexpr QStringView kPrimaryId = u"bootstrap-primary";

private:
    QString m_id;
    int m_priority;
    QUrl m_apiBaseUrl;
    QUrl m_realtimeUrl;
};

// The origin triple of a URL: lower-cased scheme, ACE host and port (the
// scheme's default filled in), as origins are compared.
struct UrlOrigin {
    QString scheme;
    QString host;
    int port = -1;
    friend bool operator==(const UrlOrigin&, const UrlOrigin&) = default;
};
[[nodiscard]] UrlOrigin urlOrigin(const QUrl& url);

// Parses in strict mode; an invalid URL when the text does not parse.
[[nodiscard]] QUrl parseStrictUrl(const QString& text);

} // namespace vesk
