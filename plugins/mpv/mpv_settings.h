#pragma once

#include <QString>

namespace vesk {

// What the program fixes for every libmpv player it makes. Tests swap the
// CA bundle for the test CA and the outputs for null ones.
struct LinuxMpvSettings {
    // Debian's bundle (package ca-certificates): FFmpeg finds no CA store
    // by itself, and mpv would leave the peer unchecked.
    QString caFile = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    // The null output takes the pictures until a surface makes a render context.
    QString videoOutput = QStringLiteral("libmpv,null");
    QString audioOutput{}; // empty: libmpv's choice
    // Bounds the demuxer's memory; nothing is cached on disk.
    qint64 demuxerMaxBytes = 32LL * 1024 * 1024;
};

} // namespace vesk
