// Run: build/bench/bench_text. The span builder against a bare globalMatch
// of the same pattern over the same text: the "ratio" counter is builder
// time over pattern time (goal at most 3), and the 10 KB, 100 KB and 1 MB
// cases of each adversarial text show how time grows with size.
#include "core/json/json_value.h"
#include "core/text/markup_pattern.h"
#include "core/text/markup_spans.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QRegularExpression>

namespace {

using namespace vesk;

// A 2 000-character caption of the usual mix.
QString caption()
{
    const QString piece = QStringLiteral(
        "**Новый выпуск** уже на vesk.ru! Смотрите _запись_ эфира по ссылке https://vesk.ru/live/42. "
        "Вопросы пишите на help@vesk.ru или @support_team, а `код` промокода — в ~~старом~~ новом посте.\n"
        "> Цитата с [подписью](https://пример.рф/путь?x=1)\n• пункт списка\n");
    QString text;
    while (text.size() < 2000) {
        text += piece;
    }
    return text.left(2000);
}

// Texts that look like domains, addresses and links to the pattern for as
// long as possible before they fail, repeated to the given size.
QString adversarial(int kind, qsizetype size)
{
    static const QString units[] = {
        QStringLiteral("a1.b2.c3.d4."),          // labels without a top-level domain
        QStringLiteral("x.y@a.b-c.d_e."),        // e-mail local parts and broken domains
        QStringLiteral("ex-ample.com.ru1 "),     // domains whose last label is refused
        QStringLiteral("[a](b **c ~~d `e "),     // markers and labelled links never closed
        QStringLiteral("éé1."),                  // labels after letters the start rule lets through
    };
    QString text;
    while (text.size() < size) {
        text += units[kind];
    }
    return text.left(size);
}

constexpr const char* kKinds[] = {"labels", "email", "domains", "unclosed", "latin1_labels"};

void compare(benchmark::State& state, const QString& text)
{
    const QRegularExpression& pattern = text::markupPattern(true);
    qint64 builderNs = 0;
    qint64 patternNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto runs = text::veskFormattedSpans(text, true, {true, true}, JsonValue());
        builderNs += timer.nsecsElapsed();
        benchmark::DoNotOptimize(runs);
        timer.restart();
        int matches = 0;
        for (auto it = pattern.globalMatch(text); it.hasNext();) {
            benchmark::DoNotOptimize(it.next());
            ++matches;
        }
        patternNs += timer.nsecsElapsed();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["ratio"] = patternNs > 0 ? double(builderNs) / double(patternNs) : 0;
    state.counters["builder_us"] = benchmark::Counter(double(builderNs) / 1000.0 / double(state.iterations()));
    state.counters["pattern_us"] = benchmark::Counter(double(patternNs) / 1000.0 / double(state.iterations()));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_Caption(benchmark::State& state)
{
    compare(state, caption());
}
BENCHMARK(BM_Caption);

void BM_Adversarial(benchmark::State& state)
{
    const int kind = int(state.range(0));
    state.SetLabel(kKinds[kind]);
    compare(state, adversarial(kind, state.range(1)));
}
BENCHMARK(BM_Adversarial)->ArgsProduct({{0, 1, 2, 3, 4}, {10'000, 100'000}})->Unit(benchmark::kMillisecond);
// A megabyte of each, but the unclosed markers: the bare pattern alone is
// quadratic on those (the builder makes their brackets inert first).
BENCHMARK(BM_Adversarial)->ArgsProduct({{0, 1, 2, 4}, {1'000'000}})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
