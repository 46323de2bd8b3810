#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>
#include <QUrl>

namespace vesk {

// Call signalling that goes through the call-control pool; `path` is the
// full URI path with its "/api" prefix.
[[nodiscard]] bool usesCallControlTransport(QStringView method, QStringView path);

// The two live playback capability headers, in order, for the live-stream
// list, one stream and its playback credential under the API base; empty otherwise.
[[nodiscard]] QList<QPair<QByteArray, QByteArray>> livePlaybackCapabilityHeaders(QStringView method, const QUrl& uri,
                                                                                const QUrl& apiBase);

// GET of a stream's donation events (asks for the donation playback header).
[[nodiscard]] bool isDonationEventsPath(QStringView method, QStringView path);

} // namespace vesk
