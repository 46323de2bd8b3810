#include "core/media/content_media_routes.h"

#include "core/config/build_settings.h"
#include "core/media/media_url_trust.h"
#include "core/util/errors.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

const QString kUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kUuidUpper = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
const QString kHex20 = QStringLiteral("0123456789abcdef0123");
const QString kHex32 = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kHex64 = kHex32 + kHex32;

// "{u}" in the pattern stands for the UUID, "{U}" for it in upper case,
// "{h20}", "{h32}", "{h64}" for lower-case hex of those lengths.
QString expand(const char* pattern)
{
    QString text = QString::fromUtf8(pattern);
    text.replace(QLatin1String("{u}"), kUuid);
    text.replace(QLatin1String("{U}"), kUuidUpper);
    text.replace(QLatin1String("{h20}"), kHex20);
    text.replace(QLatin1String("{h32}"), kHex32);
    text.replace(QLatin1String("{h64}"), kHex64);
    return text;
}

QUrl u(const char* pattern)
{
    return QUrl(expand(pattern), QUrl::StrictMode);
}

struct ScopedCase {
    const char* url;
    bool scoped;
};

TEST(ContentMediaRoutes, ScopedPathsTable)
{
    const ScopedCase cases[] = {
        {"https://web.vesk.test/api/content-media/users/5/avatar/", true},
        {"https://web.vesk.test/api/content-media/users/05/avatar/", false},
        {"https://web.vesk.test/api/content-media/users/0/avatar/", false},
        {"https://api.vesk.test/api/content-media/vesks/{u}/avatar/", true},
        {"https://api.vesk.test/api/content-media/vesks/{U}/avatar/", true},
        {"https://api.vesk.test/api/content-media/vesks/{u}/avatar", false},
        {"https://web.vesk.test/api/content-media/posts/{u}/media/{u}/video/", true},
        {"https://web.vesk.test/api/content-media/posts/{u}/media/{u}/audio/", false},
        {"https://web.vesk.test/api/content-media/profile-photos/7/{u}/poster/", true},
        {"https://web.vesk.test/api/content-media/stories/{u}/image/", true},
        {"https://web.vesk.test/api/content-media/highlights/{u}/cover/", true},
        {"https://web.vesk.test/api/content-media/shorts/{u}/poster/", true},
        {"https://web.vesk.test/api/content-media/shorts/{u}/image/", false},
        {"https://web.vesk.test/api/content-media/posts/{u}/comments/{u}/image/", true},
        {"https://web.vesk.test/api/content-media/short-reposts/12/comments/{u}/image/", true},
        {"https://web.vesk.test/api/content-media/channel-posts/{u}/image/", true},
        {"https://web.vesk.test/api/content-media/drops/{u}/video/", true},
        {"https://web.vesk.test/api/content-media/suggestions/{u}/media/{u}/", true},
        {"https://web.vesk.test/api/content-media/shorts/{u}/transcoded/feed_hd.mp4", true},
        {"https://web.vesk.test/api/content-media/shorts/{u}/transcoded/mobile_480.mp4", true},
        {"https://web.vesk.test/api/content-media/shorts/{u}/transcoded/{h32}/hls/master.m3u8", true},
        {"https://web.vesk.test/api/content-media/shorts/{u}/transcoded/hls/segment_00001.ts", true},
        {"https://web.vesk.test/api/content-media/shorts/{u}/transcoded/hls/segment_0001.ts", false},
        {"https://web.vesk.test/api/content-media/shorts/{u}/transcoded/hls/feed_hd.mp4", false},
        {"https://web.vesk.test/api/content-media/shorts/{u}/transcoded/0123456789ABCDEF0123456789ABCDEF/feed_hd.mp4",
         false},
        {"https://web.vesk.test/api/group-chats/{u}/avatar/", true},
        {"https://web.vesk.test/api/content-media/other/{u}/", false},
        // Hosts, schemes, ports and decorations.
        {"https://www.api.vesk.test/api/content-media/users/5/avatar/", true},
        {"https://web.vesk.test:443/api/content-media/users/5/avatar/", true},
        {"https://cdn.vesk.test/api/content-media/users/5/avatar/", false},
        {"http://web.vesk.test/api/content-media/users/5/avatar/", false},
        {"https://web.vesk.test:8443/api/content-media/users/5/avatar/", false},
        {"https://u@web.vesk.test/api/content-media/users/5/avatar/", false},
        {"https://web.vesk.test/api/content-media/users/5/avatar/#x", false},
        {"https://web.vesk.test/api/content-media/users/5/avatar/?rendition=thumb%2F256", false},
        {"/api/content-media/users/5/avatar/", false},
    };
    for (const ScopedCase& c : cases) {
        EXPECT_EQ(isScopedContentMediaUri(u(c.url)), c.scoped) << c.url;
        // Scoped media never passes as public media.
        if (c.scoped) {
            EXPECT_FALSE(isTrustedRemoteMediaUri(u(c.url))) << c.url;
        }
    }
}

TEST(ContentMediaRoutes, RenditionQueryTable)
{
    const char* image = "https://web.vesk.test/api/content-media/stories/{u}/image/";
    const char* clip = "https://web.vesk.test/api/content-media/shorts/{u}/video/";
    struct QueryCase {
        const char* base;
        const char* query;
        bool valid;
    };
    const QueryCase cases[] = {
        {image, "", true},
        {image, "?", false},
        {image, "?rendition=thumb_256", true},
        {image, "?rendition=bogus", false},
        {image, "?rendition=thumb_256&rendition=thumb_256", false},
        {image, "?generation={h32}", false},
        {image, "?rendition=manifest&generation={h32}", false},
        {image, "?rendition=display&generation={h32}", true},
        {image, "?rendition=display&generation=0123456789ABCDEF0123456789ABCDEF", false},
        {image, "?source={h64}", true},
        {image, "?source=" "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF", false},
        {image, "?generation={h32}&source={h64}", false},
        {image, "?v={h20}", false},
        {clip, "?v={h20}", true},
        {clip, "?v=0123456789ABCDEF0123", false},
        {clip, "?v={h20}&rendition=mobile_sd&source={h64}", true},
        {clip, "?v={h20}&rendition=mobile_sd&source={h64}&generation={h32}", false},
        {image, "?x=1", false},
        {image, "?rendition=display&x=1", false},
        {image, "?rendition", false},
    };
    for (const QueryCase& c : cases) {
        const QString text = expand(c.base) + expand(c.query);
        const QUrl uri(text, QUrl::StrictMode);
        EXPECT_EQ(validRenditionQuery(uri), c.valid) << text.toStdString();
        EXPECT_EQ(isScopedContentMediaUri(uri), c.valid) << text.toStdString();
    }
}

TEST(ContentMediaRoutes, TheCallersApiBaseIsScopedOnItsOwnPortWithHttpsOnly)
{
    const QUrl base = u("https://api2.vesk.test:8443/api");
    EXPECT_TRUE(isScopedContentMediaUri(u("https://api2.vesk.test:8443/api/content-media/users/5/avatar/"), base));
    EXPECT_TRUE(isScopedContentMediaUri(u("https://API2.vesk.test:8443/api/content-media/users/5/avatar/"), base));
    EXPECT_FALSE(isScopedContentMediaUri(u("https://api2.vesk.test/api/content-media/users/5/avatar/"), base));
    EXPECT_FALSE(isScopedContentMediaUri(u("https://api2.vesk.test:8443/api/content-media/users/5/avatar/")));
    // The first-party rule still holds beside a base.
    EXPECT_TRUE(isScopedContentMediaUri(u("https://web.vesk.test/api/content-media/users/5/avatar/"), base));

    const QUrl plain = u("http://api2.vesk.test:8080/api");
    EXPECT_FALSE(isScopedContentMediaUri(u("http://api2.vesk.test:8080/api/content-media/users/5/avatar/"), plain));

    config::BuildSettings settings = config::testBuildSettings();
    settings.apiBaseOverride = QStringLiteral("https://staging.vesk.test:9443/api");
    const MediaHostSettings hosts = MediaHostSettings::fromBuildSettings(settings);
    EXPECT_TRUE(isScopedContentMediaUri(u("https://staging.vesk.test:9443/api/content-media/users/5/avatar/"),
                                        std::nullopt, hosts));
    EXPECT_FALSE(isTrustedRemoteMediaUri(u("https://staging.vesk.test:9443/api/content-media/users/5/avatar/"), hosts));
}

TEST(ContentMediaRoutes, ScopedUrlTextRefusesPercent)
{
    EXPECT_TRUE(isScopedContentMediaUrl(u" https://web.vesk.test/api/content-media/users/5/avatar/ "));
    EXPECT_FALSE(isScopedContentMediaUrl(u"https://web.vesk.test/api/content-media/users/5/avatar/?x=%41"));
    EXPECT_FALSE(isScopedContentMediaUrl(u"not a url"));
}

TEST(ContentMediaRoutes, PostOriginalImage)
{
    EXPECT_TRUE(isScopedPostOriginalImage(u("https://web.vesk.test/api/content-media/posts/{u}/media/{u}/image/")));
    EXPECT_TRUE(isScopedPostOriginalImage(
        u("https://web.vesk.test/api/content-media/posts/{u}/media/{u}/image/?source={h64}")));
    EXPECT_FALSE(isScopedPostOriginalImage(
        u("https://web.vesk.test/api/content-media/posts/{u}/media/{u}/image/?rendition=display")));
    EXPECT_FALSE(isScopedPostOriginalImage(u("https://web.vesk.test/api/content-media/posts/{u}/media/{u}/video/")));
    EXPECT_FALSE(isScopedPostOriginalImage(u("https://cdn.vesk.test/api/content-media/posts/{u}/media/{u}/image/")));
}

TEST(ContentMediaRoutes, TargetIsOnTheApiBaseOrigin)
{
    const QUrl base = u("https://api.vesk.test/api");
    EXPECT_EQ(scopedContentMediaTarget(u("/api/content-media/users/5/avatar/?rendition=avatar_256"), base),
              u("https://api.vesk.test/api/content-media/users/5/avatar/?rendition=avatar_256"));
    const QUrl other = u("https://api2.vesk.test:8443/api");
    EXPECT_EQ(scopedContentMediaTarget(u("https://web.vesk.test/api/content-media/stories/{u}/image/"), other),
              u("https://api2.vesk.test:8443/api/content-media/stories/{u}/image/"));

    const char* refused[] = {
        "https://cdn.vesk.test/api/content-media/users/5/avatar/",
        "content-media/users/5/avatar/",
        "/api/content-media/users/5/avatar/#f",
        "/api/messages/attachments/a/blob",
        "https://evil.example/api/content-media/users/5/avatar/",
    };
    for (const char* text : refused) {
        try {
            (void)scopedContentMediaTarget(u(text), base);
            ADD_FAILURE() << "accepted " << text;
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Untrusted content media route"));
        }
    }
}

struct RenditionCase {
    const char* source;
    ImageRenditionRequest request;
    const char* expected;
};

TEST(ContentMediaRoutes, ImageRenditionSourceTable)
{
    const char* avatar = "https://web.vesk.test/api/content-media/users/5/avatar/";
    const char* story = "https://web.vesk.test/api/content-media/stories/{u}/image/";
    const RenditionCase cases[] = {
        {avatar, {.width = 85}, "https://web.vesk.test/api/content-media/users/5/avatar/?rendition=avatar_256"},
        {avatar, {.width = 86}, "https://web.vesk.test/api/content-media/users/5/avatar/?rendition=avatar_512"},
        {avatar, {}, "https://web.vesk.test/api/content-media/users/5/avatar/?rendition=avatar_256"},
        {story, {.cacheWidth = 256}, "https://web.vesk.test/api/content-media/stories/{u}/image/?rendition=thumb_256"},
        {story, {.cacheWidth = 257}, "https://web.vesk.test/api/content-media/stories/{u}/image/?rendition=thumb_640"},
        {story, {.width = 160}, "https://web.vesk.test/api/content-media/stories/{u}/image/?rendition=thumb_640"},
        {story, {.width = 161}, "https://web.vesk.test/api/content-media/stories/{u}/image/?rendition=display"},
        {story, {}, "https://web.vesk.test/api/content-media/stories/{u}/image/?rendition=display"},
        {"https://web.vesk.test/api/content-media/stories/{u}/image/?rendition=full", {.width = 10},
         "https://web.vesk.test/api/content-media/stories/{u}/image/?rendition=full"},
        {"https://web.vesk.test/api/content-media/shorts/{u}/poster/?v={h20}", {.width = 100},
         "https://web.vesk.test/api/content-media/shorts/{u}/poster/?v={h20}&rendition=thumb_640"},
        {"https://web.vesk.test/api/content-media/stories/{u}/image/?rendition=full", {.original = true},
         "https://web.vesk.test/api/content-media/stories/{u}/image/"},
        {"https://web.vesk.test/api/content-media/posts/{u}/media/{u}/image/", {.width = 100},
         "https://web.vesk.test/api/content-media/posts/{u}/media/{u}/image/"},
        {"https://web.vesk.test/api/content-media/stories/{u}/video/", {.width = 100},
         "https://web.vesk.test/api/content-media/stories/{u}/video/"},
        {"https://cdn.vesk.test/media/a.jpg", {.width = 100}, "https://cdn.vesk.test/media/a.jpg"},
        {"not a url", {}, "not a url"},
    };
    for (const RenditionCase& c : cases) {
        EXPECT_EQ(imageRenditionSource(expand(c.source), c.request), expand(c.expected)) << c.source;
    }
}

} // namespace
