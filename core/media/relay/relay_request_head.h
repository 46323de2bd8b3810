#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

namespace vesk {

// One request head as a player sends it: no body, header names lower-cased.
struct RelayRequestHead {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool keepAlive = true;

    // The value of a header that occurs once; none when absent.
    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const;
};

struct RelayRequestRead {
    enum class Outcome { Incomplete, Complete, Invalid };
    Outcome outcome = Outcome::Incomplete;
    qsizetype consumed = 0; // bytes of the head, Complete only
    RelayRequestHead head;
};

// Reads the first request head of `buffer`. Invalid (the connection is to be
// closed): a head above 16 KiB or 100 header lines, a request line or header
// line of another form, folded lines, a body announced (Transfer-Encoding or
// a Content-Length other than 0), "host" or "range" given twice, a version
// other than HTTP/1.0 and HTTP/1.1.
[[nodiscard]] RelayRequestRead readRelayRequestHead(QByteArrayView buffer);

inline constexpr qsizetype kRelayMaxHeadBytes = 16'384;
inline constexpr int kRelayMaxHeaderLines = 100;

} // namespace vesk
