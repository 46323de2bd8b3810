#pragma once

#include <QByteArray>

namespace vesk {

// A source of random bits, injected so tests can be deterministic.
class RandomSource {
public:
    virtual ~RandomSource();

    virtual quint64 nextUint64() = 0;
    // Uniform in [0, 1), 53 random bits.
    double nextDouble();
    // Uniform in [0, maxExclusive) without modulo bias; throws ArgumentError
    // when maxExclusive is not positive.
    qint64 nextInt(qint64 maxExclusive);
    // Throws ArgumentError when size is negative.
    virtual void fillBytes(char* data, qsizetype size);
    [[nodiscard]] QByteArray bytes(qsizetype n);
};

// The operating system's generator through OpenSSL; throws StateError when
// it cannot deliver.
class SecureRandom final : public RandomSource {
public:
    quint64 nextUint64() override;
    void fillBytes(char* data, qsizetype size) override;

    // A stateless process-wide instance.
    [[nodiscard]] static RandomSource& secure();
};

// splitmix64: the same seed gives the same sequence. For tests and
// jitter only, never for secrets.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(quint64 seed) noexcept : m_state(seed) {}

    quint64 nextUint64() override;

private:
    quint64 m_state;
};

} // namespace vesk
