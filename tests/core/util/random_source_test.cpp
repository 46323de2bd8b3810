#include "core/util/random_source.h"

#include "core/util/errors.h"

#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <set>

namespace vesk {
namespace {

// Answers a scripted sequence, to pin down how values are consumed.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::deque<quint64> values) : m_values(std::move(values)) {}
    quint64 nextUint64() override
    {
        EXPECT_FALSE(m_values.empty());
        const quint64 v = m_values.empty() ? 0 : m_values.front();
        if (!m_values.empty()) {
            m_values.pop_front();
        }
        ++m_calls;
        return v;
    }
    [[nodiscard]] int calls() const { return m_calls; }

private:
    std::deque<quint64> m_values;
    int m_calls = 0;
};

TEST(SeededRandom, IsSplitMix64)
{
    // Reference values of splitmix64 (Python oracle).
    SeededRandom zero(0);
    EXPECT_EQ(zero.nextUint64(), 0xe220a8397b1dcdafULL);
    EXPECT_EQ(zero.nextUint64(), 0x6e789e6aa1b965f4ULL);
    EXPECT_EQ(zero.nextUint64(), 0x06c45d188009454fULL);
    SeededRandom answer(42);
    EXPECT_EQ(answer.nextUint64(), 0xbdd732262feb6e95ULL);
    EXPECT_EQ(answer.nextUint64(), 0x28efe333b266f103ULL);
}

TEST(SeededRandom, SameSeedSameStreamOfEveryKind)
{
    SeededRandom a(12345);
    SeededRandom b(12345);
    SeededRandom other(12346);
    EXPECT_EQ(a.bytes(37), b.bytes(37));
    EXPECT_EQ(a.nextInt(1000), b.nextInt(1000));
    EXPECT_EQ(a.nextDouble(), b.nextDouble());
    EXPECT_NE(SeededRandom(12345).bytes(16), other.bytes(16));
}

TEST(RandomSource, NextIntStaysWithinBoundsForEveryWidth)
{
    const qint64 bounds[] = {1, 2, 3, 7, 10, 1000, (qint64(1) << 32) + 1, (qint64(1) << 62) + 1,
                             std::numeric_limits<qint64>::max()};
    SeededRandom random(99);
    for (const qint64 bound : bounds) {
        std::set<qint64> seen;
        for (int i = 0; i < 2000; ++i) {
            const qint64 v = random.nextInt(bound);
            ASSERT_GE(v, 0) << bound;
            ASSERT_LT(v, bound) << bound;
            seen.insert(v);
        }
        if (bound <= 10) {
            EXPECT_EQ(seen.size(), size_t(bound)) << "every value reachable for " << bound;
        }
    }
}

TEST(RandomSource, NextIntRejectsTheBiasedLowRange)
{
    // For 3 * 2^61, 2^64 mod bound = 2^62: draws below it are skipped.
    const qint64 bound = qint64(3) << 61;
    ScriptedRandom random({(quint64(1) << 62) - 1, quint64(1) << 62});
    EXPECT_EQ(random.nextInt(bound), qint64(1) << 62);
    EXPECT_EQ(random.calls(), 2);

    ScriptedRandom small({0, 5});
    EXPECT_EQ(small.nextInt(3), 2); // 2^64 mod 3 = 1, so 0 is skipped
    EXPECT_EQ(small.calls(), 2);
}

TEST(RandomSource, NextIntRefusesNonPositiveBounds)
{
    SeededRandom random(1);
    EXPECT_THROW((void)random.nextInt(0), ArgumentError);
    EXPECT_THROW((void)random.nextInt(-5), ArgumentError);
}

TEST(RandomSource, NextDoubleIsInTheHalfOpenUnitInterval)
{
    ScriptedRandom extremes({0, std::numeric_limits<quint64>::max(), quint64(1) << 63});
    EXPECT_EQ(extremes.nextDouble(), 0.0);
    const double top = extremes.nextDouble();
    EXPECT_LT(top, 1.0);
    EXPECT_GT(top, 0.9999999);
    EXPECT_EQ(extremes.nextDouble(), 0.5);
}

TEST(RandomSource, BytesHaveTheAskedLength)
{
    SeededRandom random(3);
    for (const qsizetype n : {0, 1, 7, 8, 9, 1000}) {
        EXPECT_EQ(random.bytes(n).size(), n);
    }
    EXPECT_THROW((void)random.bytes(-1), ArgumentError);
    char buffer[4];
    EXPECT_THROW(random.fillBytes(buffer, -1), ArgumentError);
}

TEST(SecureRandom, DeliversFreshBytes)
{
    RandomSource& random = SecureRandom::secure();
    EXPECT_EQ(&random, &SecureRandom::secure());
    const QByteArray a = random.bytes(32);
    const QByteArray b = random.bytes(32);
    EXPECT_EQ(a.size(), 32);
    EXPECT_NE(a, b);
    EXPECT_NE(random.nextUint64(), random.nextUint64());
    const qint64 v = random.nextInt(6);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 6);
    EXPECT_EQ(random.bytes(1 << 20).size(), 1 << 20);
}

} // namespace
} // namespace vesk
