// A coordinator pass over 200 previews of a scrolled feed (a column of
// cards, some on screen, the rest above and below) against a bare loop of
// the same rectangle intersections, and the floor the handle's callbacks
// set on their own: asked in one walk, and in the order a pass asks them.
#include "core/media/playback/feed_preview_coordinator.h"
#include "core/media/playback/preview_video_queue.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"

#include <QCoreApplication>
#include <QRectF>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kHandles = 200;
const QRectF kViewport(0, 0, 1280, 800);

QRectF cardAt(int index)
{
    // Two columns of 600 × 340 cards, scrolled to the middle of the feed.
    const double top = (index / 2) * 360.0 - 50 * 360.0;
    return QRectF((index % 2) * 640.0, top, 600, 340);
}

// A preview as the feed's previews are: its handle's callbacks hold a
// pointer to it and read its state, as an attached preview reads its item.
struct Card {
    QRectF rect;
    QRectF viewport = kViewport;
    bool eligible = true;
    bool canWarm = true;
    bool routeCurrent = true;
    std::optional<vesk::FeedWarmupGroup> group = vesk::FeedWarmupGroup::Home;
    int* resyncs = nullptr;
    vesk::FeedPreviewHandle handle;
};

// The handles the feed registers: geometry and answers through callbacks.
void makeHandles(std::vector<std::unique_ptr<Card>>& cards, int& resyncs)
{
    for (int i = 0; i < kHandles; ++i) {
        auto card = std::make_unique<Card>();
        Card* c = card.get();
        c->rect = cardAt(i);
        c->resyncs = &resyncs;
        vesk::FeedPreviewHandle& handle = c->handle;
        handle.isEligible = [c] { return c->eligible; };
        handle.rect = [c] { return std::optional<QRectF>(c->rect); };
        handle.viewport = [c] { return c->viewport; };
        handle.onChanged = [c] { ++*c->resyncs; };
        handle.playsIndependently = i % 5 == 0;
        handle.group = [c] { return c->group; };
        handle.canWarm = [c] { return c->canWarm; };
        handle.isRouteCurrent = [c] { return c->routeCurrent; };
        cards.push_back(std::move(card));
    }
}

void BM_CoordinatorPass200(benchmark::State& state)
{
    vesk::FakeClock clock{vesk::Instant::fromSeconds(1'800'000'000)};
    vesk::FakeTimerSource timers{clock};
    vesk::PreviewVideoQueue queue{timers};
    vesk::FeedPreviewCoordinator coordinator{timers, queue};
    std::vector<std::unique_ptr<Card>> cards;
    int resyncs = 0;
    makeHandles(cards, resyncs);
    for (const auto& card : cards) {
        coordinator.registerHandle(&card->handle);
    }
    for (auto _ : state) {
        coordinator.runPass();
        benchmark::DoNotOptimize(resyncs);
    }
    for (const auto& card : cards) {
        coordinator.unregisterHandle(&card->handle);
    }
}

void BM_BareIntersections200(benchmark::State& state)
{
    std::vector<QRectF> rects;
    for (int i = 0; i < kHandles; ++i) {
        rects.push_back(cardAt(i));
    }
    for (auto _ : state) {
        double total = 0;
        for (const QRectF& rect : rects) {
            const QRectF shown = rect.intersected(kViewport);
            total += shown.isEmpty() ? 0 : (shown.width() * shown.height()) / (rect.width() * rect.height());
        }
        benchmark::DoNotOptimize(total);
    }
}

// What a pass asks of one handle before deciding: its answers and geometry,
// and the share of it the viewport shows.
double askedShare(const vesk::FeedPreviewHandle& handle)
{
    const std::optional<QRectF> rect = handle.rect();
    const QRectF viewport = handle.viewport();
    if (!handle.isEligible() || !rect || !handle.group()) {
        return 0;
    }
    const QRectF shown = rect->intersected(viewport);
    return shown.isEmpty() ? 0 : (shown.width() * shown.height()) / (rect->width() * rect->height());
}

// The floor the handle interface sets: one call of each callback a pass
// asks of every handle (the answers, the geometry, the group and the
// resync), and the same intersection, with no decisions.
void BM_HandleCallbacks200(benchmark::State& state)
{
    std::vector<std::unique_ptr<Card>> cards;
    int resyncs = 0;
    makeHandles(cards, resyncs);
    for (auto _ : state) {
        double total = 0;
        for (const auto& card : cards) {
            total += askedShare(card->handle);
            card->handle.onChanged();
        }
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(resyncs);
    }
}

// The same callbacks in the order a pass must ask them: every answer
// first, since each decision depends on all members, then every resync.
void BM_AnswersThenResyncs200(benchmark::State& state)
{
    std::vector<std::unique_ptr<Card>> cards;
    int resyncs = 0;
    makeHandles(cards, resyncs);
    for (auto _ : state) {
        double total = 0;
        for (const auto& card : cards) {
            total += askedShare(card->handle);
        }
        for (const auto& card : cards) {
            card->handle.onChanged();
        }
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(resyncs);
    }
}

BENCHMARK(BM_CoordinatorPass200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareIntersections200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandleCallbacks200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnswersThenResyncs200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
