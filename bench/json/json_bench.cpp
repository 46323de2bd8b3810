// Run: build/bench/bench_json. The hostile case is an object with 50 000 keys:
// a store that is linear per insert turns it into seconds.
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QJsonDocument>

#include <random>

namespace {

QByteArray manyKeys(int count)
{
    QByteArray text = "{";
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            text += ',';
        }
        text += "\"key" + QByteArray::number(i) + "\":" + QByteArray::number(i);
    }
    return text + "}";
}

// A feed-like answer: a list of post objects with nested authors, texts in
// Cyrillic, numbers of both kinds and a few nulls.
QByteArray feed(int posts)
{
    std::mt19937 random(7);
    QByteArray text = "{\"results\":[";
    for (int i = 0; i < posts; ++i) {
        if (i > 0) {
            text += ',';
        }
        text += "{\"id\":" + QByteArray::number(100000 + i)
            + ",\"author\":{\"id\":" + QByteArray::number(random() % 5000)
            + ",\"username\":\"user_" + QByteArray::number(i) + "\",\"name\":\"Имя Фамилия\",\"is_creator\":true}"
            + ",\"text\":\"Текст публикации номер " + QByteArray::number(i)
            + " с \\\"кавычками\\\" и переводом\\nстроки 😀\",\"likes\":" + QByteArray::number(random() % 100000)
            + ",\"score\":" + QByteArray::number(static_cast<double>(random() % 10000) / 7.0, 'g', 17)
            + ",\"media\":[{\"url\":\"https://media.vesk.test/p/" + QByteArray::number(i)
            + ".jpg\",\"width\":1080,\"height\":1350}],\"edited_at\":null}";
    }
    return text + "],\"next_cursor\":\"abc\",\"has_more\":true}";
}

const QByteArray& manyKeysText()
{
    static const QByteArray text = manyKeys(50000);
    return text;
}

const QByteArray& feedText()
{
    static const QByteArray text = feed(400);
    return text;
}

void setBytes(benchmark::State& state, const QByteArray& text)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

void BM_Parse_ManyKeys(benchmark::State& state)
{
    const QByteArray& text = manyKeysText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vesk::parseJson(text));
    }
    setBytes(state, text);
}
BENCHMARK(BM_Parse_ManyKeys)->Unit(benchmark::kMillisecond);

void BM_Parse_ManyKeys_Nlohmann(benchmark::State& state)
{
    const QByteArray& text = manyKeysText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text.begin(), text.end()));
    }
    setBytes(state, text);
}
BENCHMARK(BM_Parse_ManyKeys_Nlohmann)->Unit(benchmark::kMillisecond);

void BM_Parse_ManyKeys_QJsonDocument(benchmark::State& state)
{
    const QByteArray& text = manyKeysText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text));
    }
    setBytes(state, text);
}
BENCHMARK(BM_Parse_ManyKeys_QJsonDocument)->Unit(benchmark::kMillisecond);

void BM_Lookup_ManyKeys(benchmark::State& state)
{
    const vesk::JsonValue value = vesk::parseJson(manyKeysText());
    const vesk::JsonObject& object = value.toObject();
    const QString key = QStringLiteral("key31337");
    for (auto _ : state) {
        benchmark::DoNotOptimize(object.find(key));
    }
}
BENCHMARK(BM_Lookup_ManyKeys);

void BM_Lookup_SmallObject(benchmark::State& state)
{
    const vesk::JsonValue value = vesk::parseJson(R"({"id":1,"username":"u","name":"n","avatar_url":null,"bio":"","followers":3,"following":4,"is_online":true})");
    const QString key = QStringLiteral("is_online");
    for (auto _ : state) {
        benchmark::DoNotOptimize(value[key].toBool());
    }
}
BENCHMARK(BM_Lookup_SmallObject);

void BM_Parse_Feed(benchmark::State& state)
{
    const QByteArray& text = feedText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vesk::parseJson(text));
    }
    setBytes(state, text);
}
BENCHMARK(BM_Parse_Feed)->Unit(benchmark::kMicrosecond);

void BM_Parse_Feed_Nlohmann(benchmark::State& state)
{
    const QByteArray& text = feedText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text.begin(), text.end()));
    }
    setBytes(state, text);
}
BENCHMARK(BM_Parse_Feed_Nlohmann)->Unit(benchmark::kMicrosecond);

void BM_Parse_Feed_QJsonDocument(benchmark::State& state)
{
    const QByteArray& text = feedText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text));
    }
    setBytes(state, text);
}
BENCHMARK(BM_Parse_Feed_QJsonDocument)->Unit(benchmark::kMicrosecond);

void BM_Write_Feed(benchmark::State& state)
{
    const vesk::JsonValue value = vesk::parseJson(feedText());
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray written = vesk::writeJson(value);
        size = written.size();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_Write_Feed)->Unit(benchmark::kMicrosecond);

void BM_FormatJsonNumber(benchmark::State& state)
{
    std::mt19937_64 random(1);
    std::vector<double> values(1024);
    for (double& v : values) {
        v = static_cast<double>(random() % 1000000007) / 1000.0;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vesk::formatJsonNumber(values[i++ & 1023]));
    }
}
BENCHMARK(BM_FormatJsonNumber);

} // namespace

BENCHMARK_MAIN();
