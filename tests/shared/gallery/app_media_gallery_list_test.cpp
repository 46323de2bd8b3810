#include "shared/gallery/app_media_gallery_list.h"

#include <gtest/gtest.h>

#include <optional>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

PostMediaItem item(const QString& id) {
    return PostMediaItem(PostMediaItem::Fields{.id = id, .mediaType = u"image"_s, .imageUrl = id, .videoUrl = {}, .posterUrl = {}});
}

struct CleaningCase {
    const char* name;
    QStringList urls;
    QList<PostMediaItem> items;
    int initialIndex;
    bool predicates;
    QStringList keptUrls;
    QList<int> sourcePositions;
    int firstPage;
};

const QString a = u"a"_s;
const QString b = u"b"_s;
const QString c = u"c"_s;

class GalleryListCleaning : public testing::TestWithParam<CleaningCase> {};

TEST_P(GalleryListCleaning, KeepsTheRightPagesAndStartsOnTheRightOne) {
    const CleaningCase& c = GetParam();
    const AppMediaGalleryList list = cleanAppMediaGalleryList(c.urls, c.items, c.initialIndex, c.predicates);
    EXPECT_EQ(list.urls, c.keptUrls);
    EXPECT_EQ(list.sourcePositions, c.sourcePositions);
    EXPECT_EQ(list.mediaItems.size(), list.urls.size());
    EXPECT_EQ(list.initialIndex, c.firstPage);
    if (!list.isEmpty()) {
        EXPECT_GE(list.initialIndex, 0);
        EXPECT_LT(list.initialIndex, list.count());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GalleryListCleaning,
    testing::Values(
        CleaningCase{"AllBlank", {u""_s, u"  "_s, u"\t\n"_s}, {}, 1, false, {}, {}, 0},
        CleaningCase{"Empty", {}, {}, 0, false, {}, {}, 0},
        CleaningCase{"Trims", {u"  https://a/1.jpg \n"_s, u"https://a/2.jpg"_s}, {}, 0, false,
            {u"https://a/1.jpg"_s, u"https://a/2.jpg"_s}, {0, 1}, 0},
        CleaningCase{"SkipsBlanksAndMapsPositions", {u""_s, a, u" "_s, b}, {}, 3, false, {a, b}, {1, 3}, 1},
        CleaningCase{"FoldsDuplicatesWithoutItemsOrPredicates", {a, u" a"_s, b, a}, {}, 2, false, {a, b}, {0, 2}, 1},
        CleaningCase{"DuplicateInitialOpensTheKeptOne", {a, b, a}, {}, 2, false, {a, b}, {0, 1}, 0},
        CleaningCase{"KeepsDuplicatesWithPredicates", {a, a, b}, {}, 1, true, {a, a, b}, {0, 1, 2}, 1},
        CleaningCase{"KeepsDuplicatesWithItems", {a, a}, {item(u"x"_s), item(u"y"_s)}, 1, false, {a, a}, {0, 1}, 1},
        CleaningCase{"BlankInitialOpensTheNearestBefore", {a, b, u""_s, u" "_s, c}, {}, 3, false, {a, b, c},
            {0, 1, 4}, 1},
        CleaningCase{"BlankInitialWithNothingBeforeOpensTheFirst", {u""_s, u""_s, a, b}, {}, 1, false, {a, b},
            {2, 3}, 0},
        CleaningCase{"NegativeInitial", {a, b}, {}, -5, false, {a, b}, {0, 1}, 0},
        CleaningCase{"InitialPastTheEnd", {a, b, u""_s}, {}, 40, false, {a, b}, {0, 1}, 1}),
    [](const testing::TestParamInfo<CleaningCase>& info) { return std::string(info.param.name); });

TEST(GalleryListCleaning, ItemsFollowTheCallersPositionsPastBlanks) {
    const AppMediaGalleryList list =
        cleanAppMediaGalleryList({u""_s, u"a"_s, u"b"_s, u"c"_s}, {item(u"0"_s), item(u"1"_s), item(u"2"_s)}, 0, false);
    ASSERT_EQ(list.count(), 3);
    ASSERT_TRUE(list.mediaItems.at(0).has_value());
    EXPECT_EQ(list.mediaItems.at(0)->id(), u"1"_s);
    EXPECT_EQ(list.mediaItems.at(1)->id(), u"2"_s);
    // The caller gave no item for its fourth reference.
    EXPECT_FALSE(list.mediaItems.at(2).has_value());
    EXPECT_EQ(list.sourcePosition(2), 3);
    EXPECT_EQ(list.sourcePosition(3), -1);
    EXPECT_EQ(list.sourcePosition(-1), -1);
}

TEST(GalleryListCleaning, PredicatesAreAskedWithTheCallersPositions)
{
    const AppMediaGalleryList list = cleanAppMediaGalleryList({u""_s, a, u" "_s, b, c}, {}, 0, true);
    QList<int> asked;
    const QVariantList answers = list.answersByPage([&](int position) -> std::optional<bool> {
        asked.append(position);
        if (position == 4)
            return std::nullopt;
        return position == 3;
    });
    EXPECT_EQ(asked, (QList<int>{1, 3, 4}));
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers.at(0), QVariant(false));
    EXPECT_EQ(answers.at(1), QVariant(true));
    EXPECT_FALSE(answers.at(2).isValid());
    // No predicate: no answer anywhere.
    for (const QVariant& none : list.answersByPage({}))
        EXPECT_FALSE(none.isValid());
}

TEST(GalleryListCleaning, TenThousandReferencesOpenOnAValidPage) {
    QStringList urls;
    for (int i = 0; i < 10000; ++i)
        urls.append(i % 3 == 0 ? u" "_s : QStringLiteral("https://m/%1.jpg").arg(i % 100));
    const AppMediaGalleryList list = cleanAppMediaGalleryList(urls, {}, 9999, false);
    // Every one of the 100 names also stands at a non-blank position.
    EXPECT_EQ(list.count(), 100);
    EXPECT_GE(list.initialIndex, 0);
    EXPECT_LT(list.initialIndex, list.count());
    // 9999 is blank; 9998 names "98".
    EXPECT_EQ(list.urls.at(list.initialIndex), u"https://m/98.jpg"_s);
}

} // namespace
} // namespace vesk
