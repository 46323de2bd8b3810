#include "core/util/random_source.h"

#include "core/util/errors.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace vesk {

namespace {

void checkSize(qsizetype size)
{
    if (size < 0) {
        throw ArgumentError(QStringLiteral("Byte count must not be negative"));
    }
}

} // namespace

RandomSource::~RandomSource() = default;

double RandomSource::nextDouble()
{
    return double(nextUint64() >> 11) * 0x1.0p-53;
}

qint64 RandomSource::nextInt(qint64 maxExclusive)
{
    if (maxExclusive <= 0) {
        throw ArgumentError(QStringLiteral("max must be positive"));
    }
    const auto bound = quint64(maxExclusive);
    // Values below 2^64 mod bound would be over-represented: skip them.
    const quint64 threshold = (0 - bound) % bound;
    for (;;) {
        const quint64 r = nextUint64();
        if (r >= threshold) {
            return qint64(r % bound);
        }
    }
}

void RandomSource::fillBytes(char* data, qsizetype size)
{
    checkSize(size);
    while (size > 0) {
        const quint64 word = nextUint64();
        const auto n = std::min<qsizetype>(size, qsizetype(sizeof word));
        std::memcpy(data, &word, size_t(n));
        data += n;
        size -= n;
    }
}

QByteArray RandomSource::bytes(qsizetype n)
{
    checkSize(n);
    QByteArray out(n, Qt::Uninitialized);
    fillBytes(out.data(), n);
    return out;
}

quint64 SecureRandom::nextUint64()
{
    quint64 value = 0;
    fillBytes(reinterpret_cast<char*>(&value), sizeof value);
    return value;
}

void SecureRandom::fillBytes(char* data, qsizetype size)
{
    checkSize(size);
    while (size > 0) {
        const int n = int(std::min<qsizetype>(size, INT_MAX));
        if (RAND_bytes(reinterpret_cast<unsigned char*>(data), n) != 1) {
            throw StateError(QStringLiteral("Secure random generator failed"));
        }
        data += n;
        size -= n;
    }
}

RandomSource& SecureRandom::secure()
{
    static SecureRandom source;
    return source;
}

quint64 SeededRandom::nextUint64()
{
    quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace vesk
