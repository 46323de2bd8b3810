#pragma once

#include "core/util/secure_bytes.h"

#include <QByteArrayView>

namespace vesk {

struct Argon2idParameters {
    quint32 memoryKiB = 65536;
    quint32 iterations = 3;
    quint32 parallelism = 1;
    qsizetype outputLength = 32;
    // RFC 9106's optional inputs. No format of ours uses them; they exist so
    // the RFC's own test vector can be checked.
    QByteArrayView secret;
    QByteArrayView associatedData;
};

// Argon2id, version 0x13 (RFC 9106), through libargon2. Parameters that
// libargon2 refuses (a salt under 8 bytes, too little memory for the lanes)
// throw ArgumentError; running out of memory throws StateError. CPU-bound for
// a noticeable time with the default parameters: run it on a worker.
[[nodiscard]] SecureBytes argon2id(QByteArrayView password, QByteArrayView salt,
                                   const Argon2idParameters& parameters = {});

} // namespace vesk
