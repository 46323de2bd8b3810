#include "app/release_diagnostics.h"
#include "app/release_diagnostics_log.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/one_shot.h"
#include "core/util/clock.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// 2025-03-04T05:06:07.891Z
const Instant kStart = Instant::fromMicros(1'741'064'767'891'000);
const QString kKey(LocalReleaseDiagnostics::kPreferenceKey);

QString entryText(const char* code, const char* minute, qint64 count)
{
    return QStringLiteral(R"({"code":"%1","minute":"%2","count":%3})")
        .arg(QLatin1StringView(code), QLatin1StringView(minute))
        .arg(count);
}

class ReleaseDiagnosticsTest : public ::testing::Test {
protected:
    [[nodiscard]] LocalReleaseDiagnostics::PreferencesProvider provider()
    {
        return [this]() -> QCoro::Task<std::shared_ptr<PreferencesStore>> {
            ++m_opens;
            if (m_gate) {
                const OneShot<void> gate = *m_gate;
                co_await gate.wait();
            }
            if (m_failOpen) {
                throw std::runtime_error("no store");
            }
            // A copy: QCoro 0.8 moves from an lvalue given to co_return.
            co_return std::shared_ptr<PreferencesStore>(m_preferences);
        };
    }
    [[nodiscard]] JsonArray log() const
    {
        return parseJson(m_preferences->getString(kKey).value_or(QStringLiteral("null")).toUtf8()).toArray();
    }

    FakeClock m_clock{kStart};
    FakeTimerSource m_timers{m_clock};
    std::shared_ptr<InMemoryPreferencesStore> m_preferences = std::make_shared<InMemoryPreferencesStore>();
    std::optional<OneShot<void>> m_gate;
    bool m_failOpen = false;
    int m_opens = 0;
    LocalReleaseDiagnostics m_diagnostics{provider(), m_clock, m_timers};
};

TEST_F(ReleaseDiagnosticsTest, ABurstBeforeTheFlushIsOneEntryAndALaterEventASecondInTheSameMinute)
{
    for (int i = 0; i < 3; ++i) {
        m_diagnostics.record(ReleaseDiagnosticCode::framework);
        m_clock.advance(200'000);
    }
    EXPECT_EQ(m_opens, 0);
    EXPECT_FALSE(m_preferences->contains(kKey));
    m_clock.advance(400'000); // one second after the first event
    EXPECT_EQ(m_opens, 1);
    EXPECT_EQ(m_preferences->getString(kKey),
              QLatin1Char('[') + entryText("framework", "2025-03-04T05:06:00.000Z", 3) + QLatin1Char(']'));

    m_clock.advance(5'000'000);
    m_diagnostics.record(ReleaseDiagnosticCode::framework);
    m_clock.advance(1'000'000);
    EXPECT_EQ(m_preferences->getString(kKey), QLatin1Char('[') + entryText("framework", "2025-03-04T05:06:00.000Z", 3)
                                                  + QLatin1Char(',') + entryText("framework", "2025-03-04T05:06:00.000Z", 1)
                                                  + QLatin1Char(']'));
}

TEST_F(ReleaseDiagnosticsTest, CodesKeepTheOrderInWhichTheyWereFirstCounted)
{
    m_diagnostics.record(ReleaseDiagnosticCode::render);
    m_diagnostics.record(ReleaseDiagnosticCode::uncaught);
    m_diagnostics.record(ReleaseDiagnosticCode::render);
    m_diagnostics.record(ReleaseDiagnosticCode::framework);
    blockingWait(m_diagnostics.flush());
    const JsonArray entries = log();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0][u"code"].toString(), QStringLiteral("render"));
    EXPECT_EQ(entries[0][u"count"].toInt(), 2);
    EXPECT_EQ(entries[1][u"code"].toString(), QStringLiteral("uncaught"));
    EXPECT_EQ(entries[2][u"code"].toString(), QStringLiteral("framework"));
    // The explicit flush disarmed the timer: nothing more is written.
    m_clock.advance(2'000'000);
    EXPECT_EQ(m_opens, 1);
}

TEST_F(ReleaseDiagnosticsTest, CountsStopAtOneHundredThousand)
{
    for (int i = 0; i < 150'000; ++i) {
        m_diagnostics.record(ReleaseDiagnosticCode::framework);
    }
    m_clock.advance(1'000'000);
    ASSERT_EQ(log().size(), 1);
    EXPECT_EQ(log()[0][u"count"].toInt(), 100'000);
}

TEST_F(ReleaseDiagnosticsTest, AnEventDuringAWriteIsWrittenRightAfterItInASeparateEntry)
{
    m_gate = OneShot<void>();
    m_diagnostics.record(ReleaseDiagnosticCode::framework);
    m_clock.advance(1'000'000);
    EXPECT_EQ(m_opens, 1);
    m_diagnostics.record(ReleaseDiagnosticCode::render);
    // Joining the write in flight does not start another.
    auto joined = m_diagnostics.flush();
    EXPECT_EQ(m_opens, 1);
    m_gate->complete();
    blockingWait(std::move(joined));
    EXPECT_EQ(m_opens, 2);
    const JsonArray entries = log();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0][u"code"].toString(), QStringLiteral("framework"));
    EXPECT_EQ(entries[1][u"code"].toString(), QStringLiteral("render"));
}

TEST_F(ReleaseDiagnosticsTest, AFailingStoreLosesThatSnapshotOnly)
{
    m_failOpen = true;
    m_diagnostics.record(ReleaseDiagnosticCode::framework);
    blockingWait(m_diagnostics.flush());
    m_failOpen = false;
    m_diagnostics.record(ReleaseDiagnosticCode::uncaught);
    m_clock.advance(1'000'000);
    ASSERT_EQ(log().size(), 1);
    EXPECT_EQ(log()[0][u"code"].toString(), QStringLiteral("uncaught"));

    m_preferences->failWrites = true;
    m_diagnostics.record(ReleaseDiagnosticCode::render);
    blockingWait(m_diagnostics.flush());
    m_preferences->failWrites = false;
    EXPECT_EQ(log().size(), 1);
}

TEST_F(ReleaseDiagnosticsTest, FlushWithNothingPendingWritesNothing)
{
    blockingWait(m_diagnostics.flush());
    EXPECT_EQ(m_opens, 0);
}

TEST(ReleaseDiagnosticsLog, StoredEntriesAreCheckedAndRewritten)
{
    struct Case {
        const char* name;
        QString stored;
        QString expected; // before the new entry
    };
    const QString fresh = entryText("render", "2025-03-04T05:06:00.000Z", 1);
    const Case cases[] = {
        {"absent", QString(), QString()},
        {"not JSON", QStringLiteral("[{"), QString()},
        {"not a list", QStringLiteral(R"({"code":"render"})"), QString()},
        {"count zero, negative, too big, text, fraction",
         QStringLiteral(R"([{"code":"framework","minute":"2025-01-01T00:00:00.000Z","count":0},)"
                        R"({"code":"framework","minute":"2025-01-01T00:00:00.000Z","count":-7},)"
                        R"({"code":"framework","minute":"2025-01-01T00:00:00.000Z","count":250000},)"
                        R"({"code":"framework","minute":"2025-01-01T00:00:00.000Z","count":"5"},)"
                        R"({"code":"framework","minute":"2025-01-01T00:00:00.000Z","count":3.0}])"),
         entryText("framework", "2025-01-01T00:00:00.000Z", 1) + QLatin1Char(',')
             + entryText("framework", "2025-01-01T00:00:00.000Z", 1) + QLatin1Char(',')
             + entryText("framework", "2025-01-01T00:00:00.000Z", 100000) + QLatin1Char(',')
             + entryText("framework", "2025-01-01T00:00:00.000Z", 1) + QLatin1Char(',')
             + entryText("framework", "2025-01-01T00:00:00.000Z", 1)},
        {"unknown code, code not text, bad minute, no minute, not an object",
         QStringLiteral(R"([{"code":"crash","minute":"2025-01-01T00:00:00.000Z","count":1},)"
                        R"({"code":1,"minute":"2025-01-01T00:00:00.000Z","count":1},)"
                        R"({"code":"render","minute":"yesterday","count":1},)"
                        R"({"code":"render","count":1},"render",)"
                        R"({"code":"orientation","minute":"2025-01-01T00:00:00.000Z"}])"),
         entryText("orientation", "2025-01-01T00:00:00.000Z", 1)},
        {"zone offset to UTC, microseconds cut, member order restored",
         QStringLiteral(R"([{"count":2,"minute":"2025-01-01T03:30:15.123456+03:30","code":"nativeStartup"}])"),
         entryText("nativeStartup", "2025-01-01T00:00:15.123Z", 2)},
        {"a minute given as a number is read as its text",
         QStringLiteral(R"([{"code":"render","minute":20250101,"count":1},{"code":"render","minute":true,"count":1}])"),
         QString()},
    };
    for (const Case& c : cases) {
        const QString merged = mergeReleaseDiagnostics(c.stored, {{ReleaseDiagnosticCode::render, 1}}, kStart);
        const QString expected = QLatin1Char('[') + (c.expected.isEmpty() ? fresh : c.expected + QLatin1Char(',') + fresh)
            + QLatin1Char(']');
        if (c.expected.isEmpty() && c.stored.contains(QStringLiteral("20250101"))) {
            // "20250101" is a date of the basic form, without a zone: local
            // time, so only its being kept is checked.
            const JsonArray entries = parseJson(merged.toUtf8()).toArray();
            ASSERT_EQ(entries.size(), 2) << c.name;
            EXPECT_TRUE(entries[0][u"minute"].toString().endsWith(QStringLiteral(":00.000Z"))) << c.name;
            continue;
        }
        EXPECT_EQ(merged, expected) << c.name;
    }
}

TEST(ReleaseDiagnosticsLog, SixtyFourEntriesRollAndOnlyTheFirstSixtyFourStoredAreRead)
{
    QStringList stored;
    for (int i = 0; i < 64; ++i) {
        stored.append(entryText("framework", "2025-01-01T00:00:00.000Z", i + 1));
    }
    const QString full = QLatin1Char('[') + stored.join(QLatin1Char(',')) + QLatin1Char(']');
    const JsonArray rolled = parseJson(mergeReleaseDiagnostics(full, {{ReleaseDiagnosticCode::render, 4},
                                                                      {ReleaseDiagnosticCode::uncaught, 5}},
                                                               kStart)
                                           .toUtf8())
                                 .toArray();
    ASSERT_EQ(rolled.size(), 64);
    EXPECT_EQ(rolled[0][u"count"].toInt(), 3); // the two oldest are gone
    EXPECT_EQ(rolled[62][u"code"].toString(), QStringLiteral("render"));
    EXPECT_EQ(rolled[63][u"code"].toString(), QStringLiteral("uncaught"));

    // A 65th stored entry is never looked at.
    QStringList longer = stored;
    longer.append(entryText("render", "2025-01-01T00:00:00.000Z", 9));
    const JsonArray read = parseJson(mergeReleaseDiagnostics(QLatin1Char('[') + longer.join(QLatin1Char(',')) + QLatin1Char(']'),
                                                             {}, kStart)
                                         .toUtf8())
                               .toArray();
    ASSERT_EQ(read.size(), 64);
    EXPECT_EQ(read[63][u"count"].toInt(), 64);
}

TEST(ReleaseDiagnosticsLog, AStoredTextOverTheLimitIsReplaced)
{
    const QString entry = entryText("framework", "2025-01-01T00:00:00.000Z", 1);
    QString stored = QLatin1Char('[') + entry;
    while (stored.size() + 1 + entry.size() + 1 <= 16384) {
        stored += QLatin1Char(',') + entry;
    }
    const QString padded = stored + QString(16384 - stored.size() - 1, QLatin1Char(' ')) + QLatin1Char(']');
    ASSERT_EQ(padded.size(), 16384);
    EXPECT_EQ(parseJson(mergeReleaseDiagnostics(padded, {}, kStart).toUtf8()).toArray().size(), 64);
    const QString over = padded + QLatin1Char(' ');
    EXPECT_EQ(mergeReleaseDiagnostics(over, {{ReleaseDiagnosticCode::render, 1}}, kStart),
              QLatin1Char('[') + entryText("render", "2025-03-04T05:06:00.000Z", 1) + QLatin1Char(']'));
}

TEST(ReleaseDiagnosticsLog, MinutesBeforeTheEpochAreCutDownward)
{
    EXPECT_EQ(mergeReleaseDiagnostics(QString(), {{ReleaseDiagnosticCode::framework, 1}}, Instant::fromMicros(-1)),
              QLatin1Char('[') + entryText("framework", "1969-12-31T23:59:00.000Z", 1) + QLatin1Char(']'));
}

} // namespace
} // namespace vesk
