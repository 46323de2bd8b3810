// Run: build/bench/bench_state. The three list merges at 1 000 and 10 000
// items (each publication met twice, as a feed page and a fresher copy), and
// the hiding a change notification runs: 1 000 remembered report ids over
// five 2 000-item lists against one bare QSet pass over the same lists
// written here. Goal: the hiding at most 1.5 times the bare pass and under
// 4 ms.
#include "core/state/content/app_state_clip_lists.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/vesks/neutral_app_state_vesks.h"
#include "tests/support/core/fake_state_host.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vesk;

ShortItem clip(int i, int likes)
{
    ShortItem::Fields f;
    f.id = QStringLiteral("c%1").arg(i);
    f.coverUrl = QStringLiteral("https://media.vesk.test/c%1.jpg").arg(i);
    f.likes = likes;
    f.author = test::makeUser(QStringLiteral("u%1").arg(i % 50), QStringLiteral("author"));
    return ShortItem(f);
}

PostItem post(int i, int likes)
{
    PostItem::Fields f;
    f.id = QStringLiteral("p%1").arg(i);
    f.mediaUrl = QStringLiteral("https://media.vesk.test/p%1.jpg").arg(i);
    f.createdAt = Instant::fromSeconds(1'800'000'000 - i);
    f.likes = likes;
    f.author = test::makeUser(QStringLiteral("u%1").arg(i % 50), QStringLiteral("author"));
    return PostItem(f);
}

template <typename Make>
auto twice(int count, Make make)
{
    QList<decltype(make(0, 0))> items;
    items.reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        items.append(make(i, 1));
    }
    for (int i = 0; i < count; ++i) {
        items.append(make(i, 2));
    }
    return items;
}

void BM_MergeShortLists(benchmark::State& state)
{
    const QList<ShortItem> clips = twice(int(state.range(0)), clip);
    for (auto _ : state) {
        benchmark::DoNotOptimize(mergeShortLists(clips));
    }
}
BENCHMARK(BM_MergeShortLists)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_MergeRankedPostLists(benchmark::State& state)
{
    const QList<PostItem> posts = twice(int(state.range(0)), post);
    for (auto _ : state) {
        benchmark::DoNotOptimize(mergeRankedPostLists(posts));
    }
}
BENCHMARK(BM_MergeRankedPostLists)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_MergePostLists(benchmark::State& state)
{
    const QList<PostItem> posts = twice(int(state.range(0)), post);
    for (auto _ : state) {
        benchmark::DoNotOptimize(mergePostLists(posts));
    }
}
BENCHMARK(BM_MergePostLists)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

constexpr int kListItems = 2000;
constexpr int kReportIds = 1000;

QList<PostItem> posts(int offset)
{
    QList<PostItem> items;
    for (int i = 0; i < kListItems; ++i) {
        items.append(post(offset + i, 0));
    }
    return items;
}

QList<ShortItem> clips(int offset)
{
    QList<ShortItem> items;
    for (int i = 0; i < kListItems; ++i) {
        items.append(clip(offset + i, 0));
    }
    return items;
}

// Reported ids that no loaded item carries: what every notification meets
// once the reported content is gone.
QSet<QString> reportIds(QChar prefix)
{
    QSet<QString> ids;
    for (int i = 0; i < kReportIds / 2; ++i) {
        ids.insert(prefix + QStringLiteral("-reported-%1").arg(i));
    }
    return ids;
}

void BM_HideReportedOnEmit(benchmark::State& state)
{
    test::FakeStateHost host;
    NeutralAppStateVesks vesks;
    ContentPart content(host, vesks);
    content.setVeskPosts(posts(0));
    content.setCatalogPosts(posts(kListItems));
    content.clipLists().shorts = clips(0);
    content.clipLists().veskShorts = clips(kListItems);
    content.clipLists().catalogShorts = clips(2 * kListItems);
    content.hiddenPublications()[QStringLiteral("post")] = reportIds(u'p');
    content.hiddenPublications()[QStringLiteral("short")] = reportIds(u'c');
    for (auto _ : state) {
        content.pruneDeletedPostCopies();
        removeDeletedShorts(content.clipLists());
        content.applyReportedContentVisibility();
    }
    state.counters["items"] = 5 * kListItems;
}
BENCHMARK(BM_HideReportedOnEmit)->Unit(benchmark::kMicrosecond);

// The reference: one pass per list testing each id against one set.
void BM_BareSetPass(benchmark::State& state)
{
    const QList<QList<PostItem>> postLists{posts(0), posts(kListItems)};
    const QList<QList<ShortItem>> clipLists{clips(0), clips(kListItems), clips(2 * kListItems)};
    const QSet<QString> postIds = reportIds(u'p');
    const QSet<QString> clipIds = reportIds(u'c');
    for (auto _ : state) {
        qsizetype kept = 0;
        for (const QList<PostItem>& list : postLists) {
            for (const PostItem& item : list) {
                kept += postIds.contains(item.id()) ? 0 : 1;
            }
        }
        for (const QList<ShortItem>& list : clipLists) {
            for (const ShortItem& item : list) {
                kept += clipIds.contains(item.id()) ? 0 : 1;
            }
        }
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_BareSetPass)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
