#pragma once

#include "core/media/cache/decoded_image_cache.h"
#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QQmlEngine;

namespace vesk {

class AppState;
struct EncodedImageInfo;

// The encoded bytes of one picture an image view holds in memory: public
// bytes as the media cache gave them, or an account's scoped bytes in a
// buffer of their own, overwritten with zeros when dropped. Decodes and
// header reads run on the engine's loader threads and on workers, so every
// use of the bytes holds the lock and a wipe waits for a running decode.
class MemoryImage {
public:
    // Sees the buffer right after its wipe (tests prove the zeros).
    using WipeObserver = std::function<void(QByteArrayView wiped)>;

    [[nodiscard]] static std::shared_ptr<MemoryImage> publicBytes(QByteArray bytes);
    [[nodiscard]] static std::shared_ptr<MemoryImage> scopedBytes(SecureBytes bytes, WipeObserver observer = {});
    ~MemoryImage();

    MemoryImage(const MemoryImage&) = delete;
    MemoryImage& operator=(const MemoryImage&) = delete;

    [[nodiscard]] bool isScoped() const noexcept { return m_scoped; }
    [[nodiscard]] bool isWiped() const;
    // The header alone; none once wiped or when it does not read.
    [[nodiscard]] std::optional<EncodedImageInfo> info() const;
    // Scaled to fit `requested` when given (the decoder scales while it
    // reads); a null image once wiped or when the bytes do not decode.
    [[nodiscard]] QImage decode(QSize requested) const;
    // Scoped bytes become zeros and are released; public ones are let go.
    void wipe();

private:
    MemoryImage(QByteArray publicBytes, SecureBytes scopedBytes, bool scoped, WipeObserver observer);

    mutable std::mutex m_mutex;
    QByteArray m_public;
    SecureBytes m_secure;
    bool m_scoped;
    bool m_wiped = false;
    WipeObserver m_observer;
};

// The image views' own provider, "image://vesk-image/<id>": memory images
// ("m…", bytes the views registered) and decoded images kept by warm-up
// ("d…", keyed by source and decode size). It is the decoded-image cache the
// public media cache empties on a clear and on an account reset, and Qt's
// pixmap cache never holds what it serves (the views load it with
// `cache: false`). Ids are never reused. Any thread.
class AppImageProvider final : public QQuickImageProvider, public DecodedImageCache {
public:
    static constexpr QStringView kProviderId = u"vesk-image";
    // Decoded images kept for warm-up, least recently added dropped first.
    static constexpr qint64 kDecodedBudgetBytes = 67'108'864;

    explicit AppImageProvider(qint64 decodedBudgetBytes = kDecodedBudgetBytes);
    ~AppImageProvider() override;

    // The engine's provider, added on first use (the engine owns it).
    [[nodiscard]] static AppImageProvider* forEngine(QQmlEngine* engine);
    // Gives the engine the scoped post-image provider ("image://vesk-feed/…")
    // of this state's images, replacing one of an earlier state.
    static void ensureScopedFeedProvider(QQmlEngine& engine, AppState& state);

    [[nodiscard]] QString addMemoryImage(std::shared_ptr<MemoryImage> image);
    void removeMemoryImage(const QString& id);

    // Keeps a decoded picture of `source` made at `decodeSize` (empty: full size).
    void insertDecoded(const QString& source, QSize decodeSize, QImage image);
    // Decodes a cached file at `decodeSize` on a worker and keeps it; false
    // when it does not decode.
    [[nodiscard]] QCoro::Task<bool> warmUp(QString source, QString file, QSize decodeSize);
    // The id of a kept decode of `source` at exactly `decodeSize`.
    [[nodiscard]] std::optional<QString> decodedId(const QString& source, QSize decodeSize) const;

    // Drops every decoded image, those on screen included.
    void clear() override;

    [[nodiscard]] qsizetype memoryImageCount() const;
    [[nodiscard]] qsizetype decodedCount() const;

    [[nodiscard]] QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // "image://vesk-image/<id>".
    [[nodiscard]] static QString sourceUrl(const QString& id);

private:
    struct Decoded {
        QString id;
        QString key;
        QImage image;
    };

    [[nodiscard]] static QString keyOf(const QString& source, QSize decodeSize);

    const qint64 m_budgetBytes;
    // Whose images the engine's scoped post-image provider serves.
    std::weak_ptr<const void> m_feedRegistry;
    mutable std::mutex m_mutex;
    quint64 m_next = 1;
    QHash<QString, std::shared_ptr<MemoryImage>> m_memory;
    std::deque<Decoded> m_decoded;
    qint64 m_decodedBytes = 0;
};

} // namespace vesk
