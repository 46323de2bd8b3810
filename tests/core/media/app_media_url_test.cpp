#include "core/media/app_media_url.h"

#include "core/config/build_settings.h"
#include "core/media/content_media_routes.h"
#include "core/media/media_url_trust.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace vesk;

namespace {

// Placeholders the table cases use for readability.
QString expandResolved(const char* text)
{
    QString out = QString::fromUtf8(text);
    out.replace(QLatin1String("{origin}"), QLatin1String("https://web.vesk.test"));
    out.replace(QLatin1String("{u}"), QLatin1String("0b7f2c1e-3d4a-4b5c-8d6e-7f8091a2b3c4"));
    return out;
}

struct ResolveCase {
    const char* reference;
    const char* expected;
};

TEST(AppMediaUrl, ResolvesReferencesOfEveryKind)
{
    const ResolveCase cases[] = {
        // Blanks.
        {"", ""},
        {"   \t\n ", ""},
        {"\u00a0\u3000\ufeff", ""},
        // Demo and asset references come back trimmed and unchanged.
        {"  demo://post/3  ", "demo://post/3"},
        {"asset:///assets/a.png", "asset:///assets/a.png"},
        {"DEMO://x", ""},
        // Service-relative paths.
        {"media/a.jpg", "{origin}/api/media/a.jpg"},
        {"/media/a.jpg", "{origin}/api/media/a.jpg"},
        {"uploads/a.jpg", "{origin}/uploads/a.jpg"},
        {"/api/media/a.jpg", "{origin}/api/media/a.jpg"},
        {" /api/content-media/users/5/avatar/ ", "{origin}/api/content-media/users/5/avatar/"},
        // Dedicated media hosts drop "/api", other hosts gain it.
        {"https://media.vesk.test/api/media/a.jpg", "https://media.vesk.test/media/a.jpg"},
        {"https://cdn.vesk.test/api/media/a.jpg", "https://cdn.vesk.test/media/a.jpg"},
        {"https://media.vesk.test/media/a.jpg", "https://media.vesk.test/media/a.jpg"},
        {"https://web.vesk.test/media/a.jpg", "https://web.vesk.test/api/media/a.jpg"},
        {"https://WEB.vesk.test/media/a.jpg", "https://web.vesk.test/api/media/a.jpg"},
        {"https://web.vesk.test/api/content-media/posts/{u}/media/{u}/image/?rendition=display",
         "https://web.vesk.test/api/content-media/posts/{u}/media/{u}/image/?rendition=display"},
        // Untrusted hosts, plain http, ports and user information.
        {"https://evil.example/media/a.jpg", ""},
        {"http://web.vesk.test/media/a.jpg", ""},
        {"http://media.vesk.test/media/a.jpg", ""},
        {"https://media.vesk.test:8443/media/a.jpg", ""},
        {"https://user@media.vesk.test/media/a.jpg", ""},
        // Local files and inline data pass as parsed; every other scheme is refused.
        {"file:///home/user/a.jpg", "file:///home/user/a.jpg"},
        {"data:image/png;base64,iVBORw0KGgo=", "data:image/png;base64,iVBORw0KGgo="},
        {"rtsp://evil.example/stream", ""},
        {"smb://evil.example/share/a.jpg", ""},
        {"ftp://media.vesk.test/media/a.jpg", ""},
        {"javascript:alert(1)", ""},
        {"mailto:a@b.example", ""},
        // Text that does not parse is a relative path, and the origin holds
        // nothing no URL could.
        {"%zz", ""},
        {"a b.jpg", ""},
        {"https://web.vesk.test/%zz", ""},
    };
    for (const ResolveCase& c : cases) {
        EXPECT_EQ(resolveAppMediaUrl(expandResolved(c.reference)), expandResolved(c.expected)) << c.reference;
    }
}

TEST(AppMediaUrl, PredicatesAndAssetKeys)
{
    EXPECT_TRUE(isDemoMediaUrl(u" demo://a"));
    EXPECT_FALSE(isDemoMediaUrl(u"Demo://a"));
    EXPECT_FALSE(isDemoMediaUrl(u"x demo://a"));
    EXPECT_TRUE(isAssetMediaUrl(u"\tasset://a.png"));
    EXPECT_FALSE(isAssetMediaUrl(u"asset:/a.png"));
    EXPECT_EQ(assetMediaPath(u"asset://assets/demo/a.png"), QStringLiteral("assets/demo/a.png"));
    EXPECT_EQ(assetMediaPath(u" asset:///assets/demo/a.png "), QStringLiteral("assets/demo/a.png"));
    EXPECT_EQ(assetMediaPath(u"asset:////"), QString());
}

struct OriginCase {
    const char* base;
    const char* origin;
};

TEST(AppMediaUrl, OriginComesFromTheBaseUrlAlone)
{
    const OriginCase cases[] = {
        {"https://web.vesk.test/api", "https://web.vesk.test"},
        {"https://web.vesk.test/api/", "https://web.vesk.test"},
        {"https://Web.Vesk.Test:443/api", "https://web.vesk.test"},
        {"https://web.vesk.test:8443/api", "https://web.vesk.test:8443"},
        {"http://web.vesk.test:80", "http://web.vesk.test"},
        {"https://\u0441\u0430\u0439\u0442.\u0440\u0444/api", "https://xn--80aswg.xn--p1ai"},
        {"https://[::1]:9000/api", "https://[::1]:9000"},
        {"not a url/", "not a url"},
        {"/relative/", "/relative"},
    };
    for (const OriginCase& c : cases) {
        EXPECT_EQ(appMediaOriginOf(QString::fromUtf8(c.base)), QString::fromUtf8(c.origin)) << c.base;
    }
    EXPECT_EQ(appMediaOrigin(), QStringLiteral("https://web.vesk.test"));
}

TEST(AppMediaUrl, RelativePathsKeepAnExplicitPortOfTheBase)
{
    const MediaHostSettings& hosts = MediaHostSettings::active();
    // The web domain on another port is no trusted remote media, but a
    // scoped route on it still is no route of the API base either: both
    // come back only when the rules accept them.
    EXPECT_EQ(resolveAppMediaUrl(u"media/a.jpg", u"https://web.vesk.test:8443/api", hosts), QString());
    // A base that is no absolute URL leaves relative paths appended.
    EXPECT_EQ(resolveAppMediaUrl(u"media/a.jpg", u"base", hosts), QStringLiteral("base/api/media/a.jpg"));
}

// Whatever the service sends: no crash, and every web result passes one of
// the two trust rules.
TEST(AppMediaUrl, HostileReferencesResolveToAllowedUrlsOrNothing)
{
    QStringList inputs = {
        QString(10000, QLatin1Char('a')),
        QStringLiteral("https://") + QString(10000, QLatin1Char('x')) + QStringLiteral(".vesk.test/a"),
        QStringLiteral("https://web.vesk.test/\u0001\u0002/a.jpg"),
        QStringLiteral("https://\u0432\u0435\u0441\u043a.\u0440\u0444/media/a.jpg"),
        QStringLiteral("https://web.vesk.test%2f@evil.example/a"),
        QStringLiteral("https://evil.example\\@web.vesk.test/a"),
        QStringLiteral("https://web.vesk.test.evil.example/media/a.jpg"),
        QStringLiteral("//evil.example/a.jpg"),
        QStringLiteral("\\\\evil.example\\a.jpg"),
        QStringLiteral("media/\u0000a.jpg"),
    };
    QRandomGenerator random(7);
    const QString alphabet = QStringLiteral("htps:/.%@\\?#[]webvsk.tdmiaj\u0001 \u0430:8");
    for (int i = 0; i < 2000; ++i) {
        QString text;
        const int length = int(random.bounded(40));
        for (int j = 0; j < length; ++j) {
            text += alphabet.at(int(random.bounded(alphabet.size())));
        }
        inputs << text << QStringLiteral("https://web.vesk.test/") + text;
    }
    for (const QString& input : inputs) {
        const QString resolved = resolveAppMediaUrl(input);
        if (resolved.startsWith(QLatin1String("http"))) {
            EXPECT_TRUE(isTrustedRemoteMediaUrl(resolved) || isScopedContentMediaUrl(resolved))
                << input.toStdString() << " -> " << resolved.toStdString();
        }
    }
}

} // namespace
