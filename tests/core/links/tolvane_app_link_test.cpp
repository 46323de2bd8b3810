#include "core/links/tolvane_app_link.h"

#include "core/config/build_settings.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using K = TolvaneAppLinkKind;

// "{d}" stands for the web domain of the build.
QString withDomain(const char* text)
{
    return QString::fromUtf8(text).replace(QStringLiteral("{d}"), config::activeBuildSettings().webDomain);
}

struct Row {
    const char* text;
    bool parses;
    K kind = K::post;
    const char* id = "";
    const char* repost = "";
    const char* section = "";
    const char* channel = "";
    const char* photo = "";
};

const Row kGrammar[] = {
    // Bare mentions.
    {"@Alice_01", true, K::profile, "Alice_01"},
    {"@a.b", true, K::profile, "a.b"},
    {"@ab", false},
    {"@al-ice", false},
    {"(@Alice_01).", true, K::profile, "Alice_01"},
    // Prefixing and hosts.
    {"https://{d}/post/p1", true, K::post, "p1"},
    {"({d}/post/p1).", true, K::post, "p1"},
    {"www.{d}/post/p1", true, K::post, "p1"},
    {"{d}", false},
    {"{d}?x=1", false},
    {"/post/p1", true, K::post, "p1"},
    {"http://{d}:8080/post/p1", true, K::post, "p1"},
    {"ftp://WWW.{d}/post/p1", true, K::post, "p1"},
    {"https://m.{d}/post/p1", false},
    {"https://other.test/post/p1", false},
    {"{d}.evil.test/post/p1", false},
    {"other.test/post/p1", false},
    {"   ", false},
    // Direct kinds.
    {"/post/p1/extra", true, K::post, "p1"},
    {"/POST/AbC", true, K::post, "AbC"},
    {"/post/p1?repost=r9", true, K::post, "p1", "r9"},
    {"/post/p1?REPOST=%20r9%20", true, K::post, "p1", "r9"},
    {"/post/p1?repost=r/9", false},
    {"/post/p1?repost=", true, K::post, "p1"},
    {"/post", false},
    {"/post/a%2Fb", false},
    {"/post/a%20b", false},
    {"/live/l1", true, K::live, "l1"},
    {"/live/l1/x", false},
    {"/live/l1?repost=r1", true, K::live, "l1"},
    {"/clip/c1?repost=r2", true, K::short_, "c1", "r2"},
    {"/short/c1", true, K::short_, "c1"},
    {"/shorts/c1", true, K::short_, "c1"},
    {"/story/s1", true, K::story, "s1"},
    {"/stories/s1?repost=r1", true, K::story, "s1"},
    {"/profile/Bob", true, K::profile, "Bob"},
    {"/user/Bob", true, K::profile, "Bob"},
    {"/u/Bob", true, K::profile, "Bob"},
    {"/unknown/x", false},
    {"/", false},
    // Vesk paths.
    {"/vesk/v1", true, K::vesk, "v1"},
    {"/b/v1", true, K::vesk, "v1"},
    {"/vesk/v1/channel/ch1", true, K::vesk, "v1", "", "", "ch1"},
    {"/vesk/v1/channel/ch1/x", false},
    {"/vesk/v1/community/s1", true, K::vesk, "v1", "", "s1"},
    {"/vesk/v1/Section/s1", true, K::vesk, "v1", "", "s1"},
    {"/vesk/v1/community/s1/channel/ch1", true, K::vesk, "v1", "", "s1", "ch1"},
    {"/vesk/v1/community/s1/channel/ch1/more", true, K::vesk, "v1", "", "s1", "ch1"},
    {"/vesk/v1/community/s1/x", false},
    {"/vesk/v1/community/s1/other/ch1", false},
    {"/vesk/v1/community", false},
    {"/vesk/v1/other/x", false},
    {"/vesk", false},
    // The "@" path form.
    {"/@MixedCase", true, K::profile, "mixedcase"},
    {"/@bob?photo=123e4567-e89b-12d3-a456-426614174000", true, K::profile, "bob", "", "", "",
     "123e4567-e89b-12d3-a456-426614174000"},
    {"/@bob?photo=not-a-uuid", true, K::profile, "bob"},
    {"/@", false},
    // Legacy pages.
    {"shorts.html?short=c1", true, K::short_, "c1"},
    {"shorts.html?id=c2", true, K::short_, "c2"},
    {"shorts.html", false},
    {"shorts.htmlx?id=c2", false},
    {"https://{d}/shorts.html?short=bad%20id", false},
    {"creator.html?post=p1&story=s1", true, K::post, "p1"},
    {"creator.html?story=s1", true, K::story, "s1"},
    {"profile.html?user=%40Carol", true, K::profile, "Carol"},
    {"profile.html?username=dave&user=erin", true, K::profile, "dave"},
    {"PROFILE.HTML#top", false},
};

TEST(TolvaneAppLink, GrammarTable)
{
    for (const Row& row : kGrammar) {
        const QString text = withDomain(row.text);
        SCOPED_TRACE(text.toStdString());
        const std::optional<TolvaneAppLink> link = TolvaneAppLink::parse(text);
        ASSERT_EQ(link.has_value(), row.parses);
        if (!link) {
            continue;
        }
        EXPECT_EQ(toString(link->kind), toString(row.kind));
        EXPECT_EQ(link->id, QString::fromUtf8(row.id));
        EXPECT_EQ(link->repostId, QString::fromUtf8(row.repost));
        EXPECT_EQ(link->sectionId, QString::fromUtf8(row.section));
        EXPECT_EQ(link->channelId, QString::fromUtf8(row.channel));
        EXPECT_EQ(link->photoId, QString::fromUtf8(row.photo));
    }
}

TEST(TolvaneAppLink, IdentifierLengthLimit)
{
    const QString ok(128, QLatin1Char('a'));
    const QString tooLong(129, QLatin1Char('a'));
    EXPECT_TRUE(TolvaneAppLink::parse(QStringLiteral("/post/") + ok).has_value());
    EXPECT_FALSE(TolvaneAppLink::parse(QStringLiteral("/post/") + tooLong).has_value());
}

TEST(TolvaneAppLink, KindNames)
{
    EXPECT_EQ(toString(K::post), QStringLiteral("TolvaneAppLinkKind.post"));
    EXPECT_EQ(toString(K::short_), QStringLiteral("TolvaneAppLinkKind.short"));
    EXPECT_EQ(toString(K::profile), QStringLiteral("TolvaneAppLinkKind.profile"));
}

struct UrlRow {
    TolvaneAppLink link;
    const char* url;
};

TEST(TolvaneAppLink, CanonicalUrls)
{
    const UrlRow rows[] = {
        {{.kind = K::post, .id = QStringLiteral("p1")}, "https://{d}/post/p1"},
        {{.kind = K::post, .id = QStringLiteral("p1"), .repostId = QStringLiteral("r 1")},
         "https://{d}/post/p1?repost=r%201"},
        {{.kind = K::short_, .id = QStringLiteral("c1"), .repostId = QStringLiteral("r2")},
         "https://{d}/clip/c1?repost=r2"},
        {{.kind = K::story, .id = QStringLiteral("s/1")}, "https://{d}/story/s%2F1"},
        {{.kind = K::live, .id = QStringLiteral("l1")}, "https://{d}/live/l1"},
        {{.kind = K::vesk, .id = QStringLiteral("v1"), .sectionId = QStringLiteral(" s1 "),
          .channelId = QStringLiteral("ch1")},
         "https://{d}/vesk/v1/community/s1/channel/ch1"},
        {{.kind = K::vesk, .id = QStringLiteral("v1"), .channelId = QStringLiteral("ch1")},
         "https://{d}/vesk/v1/channel/ch1"},
        {{.kind = K::profile, .id = QStringLiteral("bob"), .photoId = QStringLiteral("ph1")},
         "https://{d}/@bob?photo=ph1"},
        {{.kind = K::post, .id = QStringLiteral("..")}, "https://{d}/post/%2E%2E"},
        {{.kind = K::post, .id = QStringLiteral("\u043F\u043E\u0441\u0442")},
         "https://{d}/post/%D0%BF%D0%BE%D1%81%D1%82"},
    };
    for (const UrlRow& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(row.link.canonicalUrl(), withDomain(row.url));
    }
}

TEST(TolvaneAppLink, CanonicalUrlsParseBack)
{
    for (const Row& row : kGrammar) {
        const QString text = withDomain(row.text);
        SCOPED_TRACE(text.toStdString());
        const std::optional<TolvaneAppLink> link = TolvaneAppLink::parse(text);
        if (!link) {
            continue;
        }
        // The "@" path form lower-cases the name.
        TolvaneAppLink expected = *link;
        if (expected.kind == K::profile) {
            expected.id = expected.id.toLower();
        }
        EXPECT_EQ(TolvaneAppLink::parse(link->canonicalUrl()), expected);
    }
}

TEST(TolvaneAppLink, Builders)
{
    EXPECT_EQ(tolvanePostUrl(u"p1"), withDomain("https://{d}/post/p1"));
    EXPECT_EQ(tolvanePostUrl(u"p1", u"r1"), withDomain("https://{d}/post/p1?repost=r1"));
    EXPECT_EQ(tolvaneShortUrl(u"c1", u""), withDomain("https://{d}/clip/c1"));
    EXPECT_EQ(tolvaneShortUrl(u"c1", u"r1"), withDomain("https://{d}/clip/c1?repost=r1"));
    EXPECT_EQ(tolvaneVeskUrl(u"my-vesk"), withDomain("https://{d}/vesk/my-vesk"));
    EXPECT_EQ(tolvaneProfileUrl(u"  @Alice "), tolvaneProfileUrl(u"Alice"));
    EXPECT_EQ(tolvaneProfileUrl(u"Alice"), withDomain("https://{d}/@Alice"));
    // Only one "@" goes.
    EXPECT_EQ(tolvaneProfileUrl(u"@@x"), withDomain("https://{d}/@%40x"));
}

} // namespace
} // namespace vesk
