#include "core/media/media_url_trust.h"

#include "core/config/build_settings.h"
#include "core/media/percent_decoding.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

QUrl u(const char* text)
{
    return QUrl(QString::fromUtf8(text), QUrl::StrictMode);
}

struct TrustCase {
    const char* url;
    bool trusted;
};

TEST(MediaUrlTrust, TrustedRemoteMediaTable)
{
    const TrustCase cases[] = {
        {"https://media.vesk.test/media/a.jpg", true},
        {"https://CDN.vesk.test/x/y.png", true},
        {"https://cdn.vesk.test./x/y.png", true},
        {"https://cdn.vesk.test:443/x.png", true},
        {"https://web.vesk.test/api/media/public/a.jpg", true},
        {"https://www.api.vesk.test/a.jpg", true},
        {"https://media.gif-one.vesk.test/g.gif", true},
        {"https://c.gif-two.vesk.test/g.gif", true},
        // Scheme, port, user information, host.
        {"http://media.vesk.test/media/a.jpg", false},
        {"ftp://media.vesk.test/a.jpg", false},
        {"https://media.vesk.test:8443/a.jpg", false},
        {"https://user@media.vesk.test/a.jpg", false},
        {"https://user:pw@media.vesk.test/a.jpg", false},
        {"https://@media.vesk.test/a.jpg", false},
        {"https://media.vesk.test.evil.example/a.jpg", false},
        {"https://evil.example/media.vesk.test/a.jpg", false},
        {"https://vesk.test/a.jpg", false},
        {"/media/a.jpg", false},
        {"//media.vesk.test/a.jpg", false},
        // Scoped content media is never public, valid route or not.
        {"https://media.vesk.test/api/content-media/anything", false},
        {"https://web.vesk.test/api/content-media/users/5/avatar/", false},
        {"https://web.vesk.test/api/%63ontent-media/users/5/avatar/", false},
        {"https://web.vesk.test/api/group-chats/0f8fad5b-d9cb-469f-a165-70867728950e/avatar/", false},
        // Chat attachment blobs on first-party hosts.
        {"https://web.vesk.test/api/messages/attachments/abc/blob", false},
        {"https://api.vesk.test/x/messages/groups/attachments/abc/blob/", false},
        {"https://web.vesk.test/api/messages/attachments/abc/blob/extra", true},
        {"https://cdn.vesk.test/api/messages/attachments/abc/blob", true},
        // Shared object storage: trusted buckets only, safely named objects.
        {"https://storage.vesk.test/vesk-media-public/a/b.jpg", true},
        {"https://storage.vesk.test/vesk-media-private/b.jpg", true},
        {"https://storage.vesk.test/other-bucket/b.jpg", false},
        {"https://storage.vesk.test/VESK-MEDIA-PUBLIC/b.jpg", false},
        {"https://storage.vesk.test/vesk-media-public", false},
        {"https://storage.vesk.test/vesk-media-public/", false},
        {"https://storage.vesk.test/vesk-media-public/a/", false},
        {"https://storage.vesk.test/vesk-media-public//a.jpg", false},
        {"https://storage.vesk.test/vesk-media-public/a%2Fb.jpg", false},
        {"https://storage.vesk.test/vesk-media-public/a.jpg?x=%5C", false},
        {"https://storage.vesk.test/vesk-media-public/%2e%2e/x.jpg", false},
        {"https://storage.vesk.test/vesk-media-public/%252e%252e/x.jpg", false},
        {"https://storage.vesk.test/vesk-media-public/%25252e%25252e/x.jpg", false},
        {"https://storage.vesk.test/vesk-media-public/%2525252e/x.jpg", false},
        // Decoded once it is no longer ASCII, and the next round refuses it.
        {"https://storage.vesk.test/vesk-media-public/%C3%A9t%C3%A9.jpg", false},
        {"https://storage.vesk.test/vesk-media-public/a%20b.jpg", true},
    };
    for (const TrustCase& c : cases) {
        EXPECT_EQ(isTrustedRemoteMediaUri(u(c.url)), c.trusted) << c.url;
        EXPECT_EQ(isTrustedRemoteMediaUrl(QString::fromUtf8(c.url)), c.trusted) << c.url;
    }
    EXPECT_TRUE(isTrustedRemoteMediaUrl(u"  https://cdn.vesk.test/a.jpg \n"));
    EXPECT_FALSE(isTrustedRemoteMediaUrl(u"https://cdn.vesk.test/a b.jpg"));
    EXPECT_FALSE(isTrustedRemoteMediaUrl(u""));
}

TEST(MediaUrlTrust, InternationalHostsCompareInAceForm)
{
    config::BuildSettings settings = config::testBuildSettings();
    settings.cdnHost = QStringLiteral("xn--e1afmkfd.xn--p1ai");
    const MediaHostSettings hosts = MediaHostSettings::fromBuildSettings(settings);
    EXPECT_TRUE(isTrustedRemoteMediaUri(u("https://ПРИМЕР.рф/a.jpg"), hosts));
    EXPECT_TRUE(isTrustedRemoteMediaUri(u("https://xn--e1afmkfd.xn--p1ai/a.jpg"), hosts));
    EXPECT_FALSE(isTrustedRemoteMediaUri(u("https://пример.рус/a.jpg"), hosts));
}

TEST(MediaUrlTrust, ApiBaseOverrideHostIsTrustedButNotForAttachments)
{
    EXPECT_FALSE(isTrustedRemoteMediaUri(u("https://staging.vesk.test/a.jpg")));
    config::BuildSettings settings = config::testBuildSettings();
    settings.apiBaseOverride = QStringLiteral("https://staging.vesk.test/api");
    const MediaHostSettings hosts = MediaHostSettings::fromBuildSettings(settings);
    EXPECT_TRUE(isTrustedRemoteMediaUri(u("https://staging.vesk.test/a.jpg"), hosts));
    EXPECT_FALSE(isTrustedRemoteMediaUri(u("https://staging.vesk.test/messages/attachments/1/blob"), hosts));
    EXPECT_FALSE(isTrustedRemoteMediaUri(u("http://staging.vesk.test/a.jpg"), hosts));
}

struct SegmentCase {
    const char16_t* segment;
    bool unsafe;
};

TEST(MediaUrlTrust, UnsafeSharedS3SegmentTable)
{
    const SegmentCase cases[] = {
        {u"a.jpg", false},    {u"", true},           {u".", true},          {u"..", true},
        {u"%2e%2e", true},    {u"%252E%252E", true}, {u"%25252e%25252e", true},
        {u"%2525252e", true}, {u"%2F", true},        {u"%5c", true},        {u"%zz", true},
        {u"%C3%28", true},    {u"a%20b", false},     {u"%2525", true},     {u"é", true},
        {u"...", false},      {u"a/b", true},        {u"a\\b", true},
    };
    for (const SegmentCase& c : cases) {
        EXPECT_EQ(unsafeSharedS3Segment(QString::fromUtf16(c.segment)), c.unsafe)
            << QString::fromUtf16(c.segment).toStdString();
    }
}

TEST(MediaUrlTrust, ProtectedChatAttachmentTable)
{
    const TrustCase cases[] = {
        {"https://x.test/messages/attachments/abc/blob", true},
        {"https://x.test/api/v2/Messages/Attachments/abc/BLOB/", true},
        {"https://x.test//messages//groups/attachments/abc/blob", true},
        {"https://x.test/messages/attachments/abc/blob/more", false},
        {"https://x.test/messages/attachments/blob", false},
        {"https://x.test/messages/groups/attachments/blob", false},
        {"https://x.test/messages/x/messages/attachments/a/blob", true},
        {"/messages/attachments/a/blob", true},
        {"https://x.test/message/attachments/a/blob", false},
    };
    for (const TrustCase& c : cases) {
        EXPECT_EQ(isProtectedChatAttachmentUri(u(c.url)), c.trusted) << c.url;
    }
    EXPECT_TRUE(isProtectedChatAttachmentUrl(u" https://x.test/messages/attachments/a/blob "));
    EXPECT_FALSE(isProtectedChatAttachmentUrl(u"%zz"));
}

TEST(MediaUrlTrust, PersistentCachingFollowsCacheControl)
{
    EXPECT_TRUE(allowsPersistentMediaCaching(std::nullopt));
    EXPECT_TRUE(allowsPersistentMediaCaching(QStringList{}));
    EXPECT_TRUE(allowsPersistentMediaCaching(QStringList{QStringLiteral("public, max-age=600")}));
    EXPECT_TRUE(allowsPersistentMediaCaching(QStringList{QStringLiteral("no-cache, max-age=0")}));
    EXPECT_FALSE(allowsPersistentMediaCaching(QStringList{QStringLiteral("PRIVATE")}));
    EXPECT_FALSE(allowsPersistentMediaCaching(QStringList{QStringLiteral("public"), QStringLiteral(" no-store")}));
    EXPECT_FALSE(allowsPersistentMediaCaching(QStringList{QStringLiteral("max-age=5, Private=\"set-cookie\"")}));
    EXPECT_TRUE(allowsPersistentMediaCaching(QStringList{QStringLiteral("privateish")}));
}

TEST(MediaUrlTrust, RedirectsMustStayOnTrustedMedia)
{
    const QUrl requested = u("https://cdn.vesk.test/media/a.jpg");
    EXPECT_TRUE(isTrustedRemoteMediaRedirect(requested, u"/media/b.jpg"));
    EXPECT_TRUE(isTrustedRemoteMediaRedirect(requested, u"  https://media.vesk.test/c.jpg "));
    EXPECT_TRUE(isTrustedRemoteMediaRedirect(requested, u"b.jpg"));
    EXPECT_FALSE(isTrustedRemoteMediaRedirect(requested, u"http://cdn.vesk.test/b.jpg"));
    EXPECT_FALSE(isTrustedRemoteMediaRedirect(requested, u"https://evil.example/b.jpg"));
    EXPECT_FALSE(isTrustedRemoteMediaRedirect(requested, u"//evil.example/b.jpg"));
    EXPECT_FALSE(isTrustedRemoteMediaRedirect(requested, u"/api/content-media/users/1/avatar/"));
    EXPECT_FALSE(isTrustedRemoteMediaRedirect(requested, u"   "));
    EXPECT_FALSE(isTrustedRemoteMediaRedirect(requested, u"https://cdn.vesk.test/%zz"));
}

struct MirrorCase {
    const char* url;
    const char* mirror; // nullptr: none
};

TEST(MediaUrlTrust, AlternatePublicMediaTable)
{
    const MirrorCase cases[] = {
        {"https://media.vesk.test/media/public/a.jpg", "https://web.vesk.test/api/media/public/a.jpg"},
        {"https://cdn.vesk.test/x/a.jpg", "https://web.vesk.test/api/media/public/x/a.jpg"},
        {"https://cdn.vesk.test/media/private/a.jpg", nullptr},
        {"https://cdn.vesk.test/media/public/a.jpg?v=1", nullptr},
        {"https://cdn.vesk.test/media/public/a.jpg#f", nullptr},
        {"https://cdn.vesk.test/media/public/a%20b.jpg", nullptr},
        {"https://cdn.vesk.test/media/public/a/", nullptr},
        {"https://web.vesk.test/api/media/public/a.jpg", "https://api.vesk.test/api/media/public/a.jpg"},
        {"https://api.vesk.test/api/media/public/a.jpg", "https://web.vesk.test/api/media/public/a.jpg"},
        {"https://www.web.vesk.test/api/media/public/a.jpg", nullptr},
        {"https://web.vesk.test/api/media/other/a.jpg", nullptr},
        {"https://storage.vesk.test/vesk-media-public/a.jpg", nullptr},
        {"http://cdn.vesk.test/media/public/a.jpg", nullptr},
    };
    for (const MirrorCase& c : cases) {
        const auto mirror = alternatePublicMediaUri(u(c.url));
        if (c.mirror == nullptr) {
            EXPECT_FALSE(mirror) << c.url;
        } else {
            ASSERT_TRUE(mirror) << c.url;
            EXPECT_EQ(mirror->toString(QUrl::FullyEncoded), QString::fromUtf8(c.mirror)) << c.url;
        }
    }
}

TEST(PercentDecoding, StrictUtf8)
{
    EXPECT_EQ(percentDecodeUtf8(u"a%20b+c"), QStringLiteral("a b+c"));
    EXPECT_EQ(percentDecodeUtf8(u"%F0%9F%98%80"), QString::fromUtf8("\xf0\x9f\x98\x80"));
    EXPECT_FALSE(percentDecodeUtf8(u"%"));
    EXPECT_FALSE(percentDecodeUtf8(u"%4"));
    EXPECT_FALSE(percentDecodeUtf8(u"%C0%AF"));       // overlong "/"
    EXPECT_FALSE(percentDecodeUtf8(u"%ED%A0%80"));    // a surrogate
    EXPECT_FALSE(percentDecodeUtf8(u"%F4%90%80%80")); // beyond U+10FFFF
    EXPECT_FALSE(percentDecodeUtf8(u"%E2%9C"));       // cut short
    EXPECT_FALSE(percentDecodeUtf8(u"ü"));
}

} // namespace
