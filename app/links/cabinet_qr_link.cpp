#include "app/links/cabinet_qr_link.h"

#include "core/config/build_settings.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace vesk {

namespace {

[[nodiscard]] bool isLowerCaseUuid(const QString& text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    return pattern.match(text).hasMatch();
}

[[nodiscard]] bool isLinkSecret(const QString& text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{43}")));
    return pattern.match(text).hasMatch();
}

} // namespace

std::optional<CabinetQrLink> CabinetQrLink::parse(QStringView text)
{
    if (text.size() > 512) {
        return std::nullopt;
    }
    const QUrl url(text.trimmed().toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    const QString& webDomain = config::activeBuildSettings().webDomain;
    if (webDomain.isEmpty() || url.host(QUrl::FullyEncoded).compare(webDomain, Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    if (url.port() != -1 && url.port() != 443) {
        return std::nullopt;
    }
    if (url.path(QUrl::FullyEncoded) != u"/qr-login" || url.hasQuery() || !url.hasFragment()) {
        return std::nullopt;
    }
    const QString fragment = url.fragment(QUrl::FullyEncoded);
    if (fragment.split(u'&').size() != 2) {
        return std::nullopt;
    }
    const QUrlQuery parameters(fragment);
    const QList<std::pair<QString, QString>> items = parameters.queryItems(QUrl::FullyDecoded);
    if (items.size() != 2 || !parameters.hasQueryItem(QStringLiteral("id"))
        || !parameters.hasQueryItem(QStringLiteral("secret"))) {
        return std::nullopt;
    }
    CabinetQrLink link{.id = parameters.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded),
                       .secret = parameters.queryItemValue(QStringLiteral("secret"), QUrl::FullyDecoded)};
    if (!isLowerCaseUuid(link.id) || !isLinkSecret(link.secret)) {
        return std::nullopt;
    }
    return link;
}

} // namespace vesk
