#include "core/util/path_segments.h"

#include "core/util/errors.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(EncodePathSegment, EncodesEverythingOutsideUnreserved)
{
    struct Case {
        const char16_t* segment;
        const char* encoded;
    };
    const Case cases[] = {
        {u"abcXYZ019", "abcXYZ019"},
        {u"-._~", "-._~"},
        {u"...", "..."},
        {u".hidden", ".hidden"},
        {u"a/b", "a%2Fb"},
        {u"a?b", "a%3Fb"},
        {u"a#b", "a%23b"},
        {u"100%", "100%25"},
        {u"%2E%2E", "%252E%252E"},
        {u"a b+c", "a%20b%2Bc"},
        {u"!*'();:@&=$,", "%21%2A%27%28%29%3B%3A%40%26%3D%24%2C"},
        {u"\\", "%5C"},
        {u"\u043F\u0440\u0438\u0432\u0435\u0442", "%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82"},
        {u"\U0001F600", "%F0%9F%98%80"},
        {u"\u00E9", "%C3%A9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodePathSegment(QStringView(c.segment)), QLatin1String(c.encoded)) << c.encoded;
    }
}

TEST(EncodePathSegment, EncodesControlAndNulBytes)
{
    const char16_t raw[] = {u'a', u'\0', u'\n', u'b'};
    EXPECT_EQ(encodePathSegment(QStringView(raw, 4)), QStringLiteral("a%00%0Ab"));
}

TEST(EncodePathSegment, RefusesSegmentsThatWouldNotStayOneSegment)
{
    const char16_t lone[] = {u'a', char16_t(0xD800)};
    const QStringView refused[] = {QStringView(), QStringView(u""), QStringView(u"."), QStringView(u".."),
                                   QStringView(lone, 2)};
    for (const QStringView segment : refused) {
        EXPECT_THROW((void)encodePathSegment(segment), ArgumentError) << segment.toString().toStdString();
    }
}

TEST(BuildPath, JoinsEncodedSegments)
{
    EXPECT_EQ(buildPath({u"support", u"tickets", u"a/b"}), QStringLiteral("/support/tickets/a%2Fb/"));
    EXPECT_EQ(buildPath({u"social", u"posts", u"42", u"similar"}, false),
              QStringLiteral("/social/posts/42/similar"));
    EXPECT_EQ(buildPath({u"\u0432\u0435\u0441\u043A"}), QStringLiteral("/%D0%B2%D0%B5%D1%81%D0%BA/"));
    EXPECT_EQ(buildPath({}), QStringLiteral("/"));
    EXPECT_EQ(buildPath({}, false), QStringLiteral("/"));
}

TEST(BuildPath, RefusesABadSegmentAnywhere)
{
    EXPECT_THROW((void)buildPath({u"vesks", u"..", u"stats"}), ArgumentError);
    EXPECT_THROW((void)buildPath({u"vesks", u""}), ArgumentError);
    EXPECT_THROW((void)buildPath({u"."}, false), ArgumentError);
}

} // namespace
} // namespace vesk
