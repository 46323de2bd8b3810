#include "shared/gallery/app_media_gallery_page_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

class GalleryPageState : public testing::Test {
protected:
    void open(int pages, int initial = 0)
    {
        QStringList urls;
        for (int i = 0; i < pages; ++i)
            urls.append(QStringLiteral("https://m/%1.jpg").arg(i));
        // QML may set the first page before the list.
        state.setInitialIndex(initial);
        state.setUrls(urls);
    }

    AppMediaGalleryPageState state;
};

TEST_F(GalleryPageState, StartsOnTheInitialPageWhateverTheOrderOfBindings)
{
    open(3, 2);
    EXPECT_EQ(state.currentIndex(), 2);
    EXPECT_EQ(state.counterText(), u"3 из 3"_s);

    AppMediaGalleryPageState other;
    other.setUrls({u"a"_s, u"b"_s});
    other.setInitialIndex(7);
    EXPECT_EQ(other.currentIndex(), 1);
}

TEST_F(GalleryPageState, CounterOnlyFromTwoPages)
{
    open(1);
    EXPECT_EQ(state.counterText(), u""_s);
    open(2);
    EXPECT_EQ(state.counterText(), u"1 из 2"_s);
    state.setCurrentIndex(1);
    EXPECT_EQ(state.counterText(), u"2 из 2"_s);
}

TEST_F(GalleryPageState, TurningShowsTheHudAndUnlocksPaging)
{
    open(3);
    state.toggleHud();
    state.pageZoomChanged(0, true);
    ASSERT_FALSE(state.hudVisible());
    ASSERT_TRUE(state.pagingLocked());
    state.setCurrentIndex(1);
    EXPECT_TRUE(state.hudVisible());
    EXPECT_FALSE(state.pagingLocked());
}

TEST_F(GalleryPageState, OnlyTheCurrentPageLocksPaging)
{
    open(3);
    state.pageZoomChanged(1, true);
    EXPECT_FALSE(state.pagingLocked());
    state.pageZoomChanged(0, true);
    EXPECT_TRUE(state.pagingLocked());
    state.pageZoomChanged(0, false);
    EXPECT_FALSE(state.pagingLocked());
}

struct KeyCase {
    int pages;
    int current;
    int step;
    bool laidOut;
    int target;
};

class GalleryKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(GalleryKeys, MoveOnlyBetweenExistingPagesOnceLaidOut)
{
    const KeyCase& c = GetParam();
    AppMediaGalleryPageState state;
    QStringList urls;
    for (int i = 0; i < c.pages; ++i)
        urls.append(QString::number(i));
    state.setUrls(urls);
    state.setCurrentIndex(c.current);
    EXPECT_EQ(state.keyTarget(c.step, c.laidOut), c.target);
}

INSTANTIATE_TEST_SUITE_P(Table, GalleryKeys,
    testing::Values(KeyCase{2, 0, +1, true, 1}, KeyCase{2, 1, -1, true, 0}, KeyCase{2, 1, +1, true, -1},
        KeyCase{2, 0, -1, true, -1}, KeyCase{1, 0, +1, true, -1}, KeyCase{3, 1, +1, false, -1},
        KeyCase{3, 1, 0, true, -1}));

TEST_F(GalleryPageState, MatureAnswersOverrideTheListFlag)
{
    open(3);
    state.setMatureContent(true);
    state.setMatureAt({QVariant(false), QVariant(), QVariant(true)});
    EXPECT_FALSE(state.isMature(0));
    // No answer: the list flag.
    EXPECT_TRUE(state.isMature(1));
    EXPECT_TRUE(state.isMature(2));
}

TEST_F(GalleryPageState, HiddenMaturePagesAreHeldBackUntilCurrentOrRevealed)
{
    open(3);
    state.setMatureAt({QVariant(), QVariant(true), QVariant(true)});
    EXPECT_TRUE(state.isHeldBack(1));
    EXPECT_FALSE(state.isHeldBack(0));
    state.setCurrentIndex(1);
    EXPECT_FALSE(state.isHeldBack(1));
    EXPECT_FALSE(state.mayPlay(1));
    EXPECT_FALSE(state.currentMaySave());

    QSignalSpy spy(&state, &AppMediaGalleryPageState::stateChanged);
    state.reveal(1);
    EXPECT_GE(spy.count(), 1);
    EXPECT_TRUE(state.mayPlay(1));
    EXPECT_TRUE(state.currentMaySave());
    // Revealing one leaves the others covered.
    EXPECT_TRUE(state.isHeldBack(2));
    state.setCurrentIndex(0);
    EXPECT_FALSE(state.isHeldBack(1));
}

struct SaveCase {
    const char* name;
    bool allowSave;
    QVariant saveAllowedAt;
    bool mature;
    bool revealed;
    bool hasMenuActions;
    bool maySave;
    bool showsMenu;
};

class GallerySaving : public testing::TestWithParam<SaveCase> {};

TEST_P(GallerySaving, SaveIsOfferedOnlyWhenEveryRuleAgrees)
{
    const SaveCase& c = GetParam();
    AppMediaGalleryPageState state;
    state.setUrls({u"a"_s});
    state.setAllowSave(c.allowSave);
    state.setSaveAllowedAt({c.saveAllowedAt});
    state.setMatureContent(c.mature);
    state.setHasMenuActions(c.hasMenuActions);
    if (c.revealed)
        state.reveal(0);
    EXPECT_EQ(state.currentMaySave(), c.maySave);
    EXPECT_EQ(state.showsMenu(), c.showsMenu);
}

INSTANTIATE_TEST_SUITE_P(Table, GallerySaving,
    testing::Values(SaveCase{"Plain", true, QVariant(), false, false, false, true, true},
        SaveCase{"SaveOff", false, QVariant(), false, false, false, false, false},
        SaveCase{"SaveOffWithActions", false, QVariant(), false, false, true, false, true},
        SaveCase{"PredicateSaysNo", true, QVariant(false), false, false, true, false, true},
        SaveCase{"PredicateSaysYes", true, QVariant(true), false, false, false, true, true},
        SaveCase{"MatureHidden", true, QVariant(), true, false, false, false, false},
        SaveCase{"MatureRevealed", true, QVariant(), true, true, false, true, true}),
    [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST_F(GalleryPageState, OneSaveAtATime)
{
    open(2);
    ASSERT_TRUE(state.beginSave());
    EXPECT_TRUE(state.saving());
    EXPECT_FALSE(state.beginSave());
    state.finishSave();
    EXPECT_FALSE(state.saving());
    EXPECT_TRUE(state.beginSave());
}

TEST_F(GalleryPageState, PageKeysAndContentIds)
{
    open(2);
    state.setVideoAt({false, true});
    EXPECT_EQ(state.pageKey(0), u"app-media-gallery-item-0"_s);
    EXPECT_EQ(state.pageKey(1), u"app-media-gallery-video-1"_s);
    EXPECT_EQ(state.contentId(1), u"https://m/1.jpg#1"_s);
    EXPECT_EQ(state.counterInset(), AppMediaGalleryPageState::kCounterInset);
    state.setCurrentIndex(1);
    EXPECT_EQ(state.counterInset(), AppMediaGalleryPageState::kVideoCounterInset);
}

} // namespace
} // namespace vesk
