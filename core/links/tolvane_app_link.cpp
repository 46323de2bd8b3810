#include "core/links/tolvane_app_link.h"

#include "core/config/build_settings.h"
#include "core/links/web_links.h"
#include "core/util/errors.h"
#include "core/util/path_segments.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace vesk {

namespace {

using QueryMap = QHash<QString, QString>;

[[nodiscard]] const QString& webDomain()
{
    return config::activeBuildSettings().webDomain;
}

[[nodiscard]] QString wwwDomain()
{
    return QStringLiteral("www.") + webDomain();
}

[[nodiscard]] bool isValidId(QStringView text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._:-]+")));
    return text.size() >= 1 && text.size() <= 128 && pattern.match(text).hasMatch();
}

[[nodiscard]] bool isUuid(QStringView text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-fA-F]{8}(?:-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}")));
    return pattern.match(text).hasMatch();
}

// A path segment: "." and ".." escaped too, since a resolver would drop them.
[[nodiscard]] QString pathPart(QStringView text)
{
    if (text.isEmpty()) {
        return QString();
    }
    if (text == u"." || text == u"..") {
        return QStringLiteral("%2E").repeated(text.size());
    }
    try {
        return encodePathSegment(text);
    } catch (const ArgumentError&) {
        // A lone surrogate: a URL builder must not throw at a share button.
        return QString::fromLatin1(QUrl::toPercentEncoding(text.toString()));
    }
}

[[nodiscard]] QString queryPart(QStringView text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text.toString()));
}

[[nodiscard]] QString base()
{
    return QStringLiteral("https://") + webDomain();
}

[[nodiscard]] std::optional<QString> absoluteForm(const QString& text)
{
    static const QRegularExpression schemeSlashes(QStringLiteral("^[a-z][a-z0-9+.-]*://"),
                                                  QRegularExpression::CaseInsensitiveOption);
    const QString lower = text.toLower();
    for (const QLatin1String page : {QLatin1String("shorts.html"), QLatin1String("creator.html"),
                                     QLatin1String("profile.html")}) {
        if (lower.startsWith(page)) {
            const QStringView after = QStringView(lower).mid(page.size());
            if (after.isEmpty() || after.front() == u'?' || after.front() == u'#') {
                return base() + QLatin1Char('/') + text;
            }
        }
    }
    if (text.startsWith(QLatin1Char('/'))) {
        return base() + text;
    }
    if (schemeSlashes.match(text).hasMatch()) {
        return text;
    }
    for (const QString& domain : {webDomain().toLower(), wwwDomain().toLower()}) {
        if (lower.startsWith(domain)) {
            const QStringView after = QStringView(lower).mid(domain.size());
            if (after.isEmpty() || after.front() == u'/' || after.front() == u'?' || after.front() == u'#') {
                return QStringLiteral("https://") + text;
            }
        }
    }
    return std::nullopt;
}

[[nodiscard]] QString decodeComponent(QStringView text, bool plusIsSpace)
{
    QString raw = text.toString();
    if (plusIsSpace) {
        raw.replace(QLatin1Char('+'), QLatin1Char(' '));
    }
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

[[nodiscard]] QueryMap queryMap(const QUrl& url)
{
    QueryMap out;
    const QString query = url.query(QUrl::FullyEncoded);
    if (query.isEmpty()) {
        return out;
    }
    for (const QStringView pair : QStringView(query).split(QLatin1Char('&'))) {
        if (pair.isEmpty()) {
            continue;
        }
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QStringView key = eq < 0 ? pair : pair.left(eq);
        const QStringView value = eq < 0 ? QStringView() : pair.mid(eq + 1);
        out.insert(decodeComponent(key, true).toLower(), decodeComponent(value, true).trimmed());
    }
    return out;
}

[[nodiscard]] QStringList pathSegments(const QUrl& url)
{
    // Split before decoding, so "%2F" stays inside its segment.
    QStringList out;
    const QString path = url.path(QUrl::FullyEncoded);
    for (const QStringView raw : QStringView(path).split(QLatin1Char('/'))) {
        const QString segment = decodeComponent(raw, false).trimmed();
        if (!segment.isEmpty()) {
            out.append(segment);
        }
    }
    return out;
}

[[nodiscard]] TolvaneAppLink make(TolvaneAppLinkKind kind, QString id)
{
    TolvaneAppLink link;
    link.kind = kind;
    link.id = std::move(id);
    return link;
}

[[nodiscard]] std::optional<TolvaneAppLink> direct(TolvaneAppLinkKind kind, const QString& second,
                                                   const QueryMap& query)
{
    if (!isValidId(second)) {
        return std::nullopt;
    }
    TolvaneAppLink link = make(kind, second);
    if (kind == TolvaneAppLinkKind::post || kind == TolvaneAppLinkKind::short_) {
        const QString repost = query.value(QStringLiteral("repost"));
        if (!repost.isEmpty() && !isValidId(repost)) {
            return std::nullopt;
        }
        link.repostId = repost;
    }
    return link;
}

[[nodiscard]] std::optional<TolvaneAppLink> veskLink(const QStringList& segments)
{
    const qsizetype n = segments.size();
    if (n < 2 || !isValidId(segments[1])) {
        return std::nullopt;
    }
    TolvaneAppLink link = make(TolvaneAppLinkKind::vesk, segments[1]);
    if (n == 2) {
        return link;
    }
    if (n < 4) {
        return std::nullopt;
    }
    const QString third = segments[2].toLower();
    if (third == u"community" || third == u"section") {
        if (!isValidId(segments[3]) || n == 5) {
            return std::nullopt;
        }
        link.sectionId = segments[3];
        if (n >= 6) {
            if (segments[4].toLower() != u"channel" || !isValidId(segments[5])) {
                return std::nullopt;
            }
            link.channelId = segments[5];
        }
        return link;
    }
    if (third == u"channel") {
        if (n != 4 || !isValidId(segments[3])) {
            return std::nullopt;
        }
        link.channelId = segments[3];
        return link;
    }
    return std::nullopt;
}

[[nodiscard]] std::optional<TolvaneAppLink> legacyPage(const QString& first, const QueryMap& query)
{
    if (first == u"shorts.html") {
        QString id = query.value(QStringLiteral("short"));
        if (id.isEmpty()) {
            id = query.value(QStringLiteral("id"));
        }
        return isValidId(id) ? std::optional(make(TolvaneAppLinkKind::short_, id)) : std::nullopt;
    }
    const QString post = query.value(QStringLiteral("post"));
    if (isValidId(post)) {
        return make(TolvaneAppLinkKind::post, post);
    }
    const QString story = query.value(QStringLiteral("story"));
    if (isValidId(story)) {
        return make(TolvaneAppLinkKind::story, story);
    }
    QString user = query.value(QStringLiteral("username"));
    if (user.isEmpty()) {
        user = query.value(QStringLiteral("user"));
    }
    if (user.startsWith(QLatin1Char('@'))) {
        user.remove(0, 1);
    }
    return isValidId(user) ? std::optional(make(TolvaneAppLinkKind::profile, user)) : std::nullopt;
}

} // namespace

QString toString(TolvaneAppLinkKind kind)
{
    switch (kind) {
    case TolvaneAppLinkKind::post:
        return QStringLiteral("TolvaneAppLinkKind.post");
    case TolvaneAppLinkKind::short_:
        return QStringLiteral("TolvaneAppLinkKind.short");
    case TolvaneAppLinkKind::story:
        return QStringLiteral("TolvaneAppLinkKind.story");
    case TolvaneAppLinkKind::live:
        return QStringLiteral("TolvaneAppLinkKind.live");
    case TolvaneAppLinkKind::vesk:
        return QStringLiteral("TolvaneAppLinkKind.vesk");
    case TolvaneAppLinkKind::profile:
        return QStringLiteral("TolvaneAppLinkKind.profile");
    }
    return QString();
}

std::optional<TolvaneAppLink> TolvaneAppLink::parse(QStringView text)
{
    static const QRegularExpression mention(QRegularExpression::anchoredPattern(QStringLiteral("@[A-Za-z0-9_.]{3,32}")));
    const QString stripped = links::stripContentLinkPunctuation(text);
    if (stripped.isEmpty()) {
        return std::nullopt;
    }
    if (mention.match(stripped).hasMatch()) {
        return make(TolvaneAppLinkKind::profile, stripped.mid(1));
    }
    const std::optional<QString> absolute = absoluteForm(stripped);
    if (!absolute) {
        return std::nullopt;
    }
    const QUrl url(*absolute, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host != webDomain().toLower() && host != wwwDomain().toLower()) {
        return std::nullopt;
    }
    const QueryMap query = queryMap(url);
    const QStringList segments = pathSegments(url);
    const QString first = segments.isEmpty() ? QString() : segments[0].toLower();
    const QString second = segments.size() < 2 ? QString() : segments[1];

    if (first == u"post") {
        return direct(TolvaneAppLinkKind::post, second, query);
    }
    if (first == u"live") {
        return segments.size() == 2 ? direct(TolvaneAppLinkKind::live, second, query) : std::nullopt;
    }
    if (first == u"clip" || first == u"short" || first == u"shorts") {
        return direct(TolvaneAppLinkKind::short_, second, query);
    }
    if (first == u"story" || first == u"stories") {
        return direct(TolvaneAppLinkKind::story, second, query);
    }
    if (first == u"vesk" || first == u"b") {
        return veskLink(segments);
    }
    if (first.startsWith(QLatin1Char('@')) && first.size() >= 2) {
        TolvaneAppLink link = make(TolvaneAppLinkKind::profile, first.mid(1));
        const QString photo = query.value(QStringLiteral("photo"));
        link.photoId = isUuid(photo) ? photo : QString();
        return link;
    }
    if (first == u"profile" || first == u"user" || first == u"u") {
        return direct(TolvaneAppLinkKind::profile, second, query);
    }
    if (first == u"shorts.html" || first == u"creator.html" || first == u"profile.html") {
        return legacyPage(first, query);
    }
    return std::nullopt;
}

QString TolvaneAppLink::canonicalUrl() const
{
    QString out = base();
    switch (kind) {
    case TolvaneAppLinkKind::post:
    case TolvaneAppLinkKind::short_:
        out += (kind == TolvaneAppLinkKind::post ? QStringLiteral("/post/") : QStringLiteral("/clip/")) + pathPart(id);
        if (!repostId.isEmpty()) {
            out += QStringLiteral("?repost=") + queryPart(repostId);
        }
        break;
    case TolvaneAppLinkKind::story:
        out += QStringLiteral("/story/") + pathPart(id);
        break;
    case TolvaneAppLinkKind::live:
        out += QStringLiteral("/live/") + pathPart(id);
        break;
    case TolvaneAppLinkKind::vesk: {
        out += QStringLiteral("/vesk/") + pathPart(id);
        const QString section = sectionId.trimmed();
        const QString channel = channelId.trimmed();
        if (!section.isEmpty()) {
            out += QStringLiteral("/community/") + pathPart(section);
        }
        if (!channel.isEmpty()) {
            out += QStringLiteral("/channel/") + pathPart(channel);
        }
        break;
    }
    case TolvaneAppLinkKind::profile:
        out += QStringLiteral("/@") + pathPart(id);
        if (!photoId.isEmpty()) {
            out += QStringLiteral("?photo=") + queryPart(photoId);
        }
        break;
    }
    return out;
}

QString tolvanePostUrl(QStringView postId, QStringView repostId)
{
    TolvaneAppLink link = make(TolvaneAppLinkKind::post, postId.toString());
    link.repostId = repostId.toString();
    return link.canonicalUrl();
}

QString tolvaneShortUrl(QStringView clipId, QStringView repostId)
{
    TolvaneAppLink link = make(TolvaneAppLinkKind::short_, clipId.toString());
    link.repostId = repostId.toString();
    return link.canonicalUrl();
}

QString tolvaneVeskUrl(QStringView veskId)
{
    return make(TolvaneAppLinkKind::vesk, veskId.toString()).canonicalUrl();
}

QString tolvaneProfileUrl(QStringView username)
{
    QStringView name = username.trimmed();
    if (name.startsWith(QLatin1Char('@'))) {
        name = name.mid(1);
    }
    return make(TolvaneAppLinkKind::profile, name.toString()).canonicalUrl();
}

} // namespace vesk
