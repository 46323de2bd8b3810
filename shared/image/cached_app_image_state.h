#pragma once

#include "core/util/async/timer_source.h"

#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QQmlParserStatus>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class AppImageProvider;
class AppMediaCache;
class AppState;
class AsyncRuntime;
class ContentMediaLease;
class FrameClock;
class MemoryImage;
class ScopedPostImage;

// The state of one image view: which road a media reference takes (a
// packaged asset, demo art, a local file, trusted public media through the
// disk cache or in memory, an account's scoped media through a lease of
// that account), the decode size that fits the box, and what to show while
// loading, when loaded and when the picture cannot be shown. Failed network
// loads are tried again after 350 ms, 1, 2, 4 and 8 s, then the error view
// stays; blocked references fail at once and never retry. Every late
// result is checked against the load generation and the source, and a
// scoped one also against its lease (open, same account): scoped bytes that
// come too late are overwritten with zeros, and a change of account drops
// every picture of the old one before anything else is shown. Headers are
// read on a worker. Callbacks (error, image size) run after the next frame,
// never inside a change.
class CachedAppImageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY configurationChanged)
    Q_PROPERTY(bool original READ original WRITE setOriginal NOTIFY configurationChanged)
    Q_PROPERTY(int cacheWidth READ cacheWidth WRITE setCacheWidth NOTIFY configurationChanged)
    Q_PROPERTY(int cacheHeight READ cacheHeight WRITE setCacheHeight NOTIFY configurationChanged)
    Q_PROPERTY(double boxWidth READ boxWidth WRITE setBoxWidth NOTIFY configurationChanged)
    Q_PROPERTY(double boxHeight READ boxHeight WRITE setBoxHeight NOTIFY configurationChanged)
    Q_PROPERTY(bool diskCache READ diskCache WRITE setDiskCache NOTIFY configurationChanged)
    Q_PROPERTY(QString fit READ fit WRITE setFit NOTIFY layoutChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY layoutChanged)
    Q_PROPERTY(double availableHeight READ availableHeight WRITE setAvailableHeight NOTIFY layoutChanged)
    Q_PROPERTY(double devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY layoutChanged)
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY viewChanged)
    Q_PROPERTY(QString demoReference READ demoReference NOTIFY viewChanged)
    Q_PROPERTY(QSize decodeSize READ decodeSize NOTIFY viewChanged)
    Q_PROPERTY(int fillMode READ fillMode NOTIFY layoutChanged)
    Q_PROPERTY(int recoveryAttempts READ recoveryAttempts NOTIFY viewChanged)
    // Qt's pixmap cache may keep what is shown (files and assets only).
    Q_PROPERTY(bool imageCached READ imageCached NOTIFY viewChanged)
    // The previous picture may stay until the new one is decoded.
    Q_PROPERTY(bool keepsPrevious READ keepsPrevious NOTIFY viewChanged)

public:
    enum class View { Loading, Error, EmptyBox, Image, Demo };
    Q_ENUM(View)

    static constexpr int kMaxRecoveries = 5;
    // The waits before each further attempt.
    static constexpr qint64 kRecoveryDelaysMicros[kMaxRecoveries] = {350'000, 1'000'000, 2'000'000, 4'000'000,
                                                                    8'000'000};

    // Opens the lease for a scoped source; its invalidation callback runs
    // once the account it was opened for is gone.
    using LeaseOpener =
        std::function<std::shared_ptr<ContentMediaLease>(AppState& state, std::function<void()> onInvalidated)>;
    // Sees scoped bytes right after this view overwrote them (tests).
    using WipeObserver = std::function<void(QByteArrayView wiped)>;

    struct Services {
        AppMediaCache* cache = nullptr;
        TimerSource* timers = nullptr;
        FrameClock* frames = nullptr;
        AsyncRuntime* runtime = nullptr;
        // The state scoped sources are read for (looked up, never followed).
        AppState* state = nullptr;
        // Serves memory and scoped bytes; without it those roads fail.
        AppImageProvider* images = nullptr;
        // An account lease of the state by default.
        LeaseOpener openLease{};
    };

    // Made by QML: the engine's services, found when the element completes.
    explicit CachedAppImageState(QObject* parent = nullptr);
    // Made in C++ (tests): started by start().
    CachedAppImageState(Services services, QObject* parent = nullptr);
    ~CachedAppImageState() override;

    void classBegin() override {}
    void componentComplete() override;
    void start();
    // The view is gone: drops what it loaded, stops every timer.
    void dispose();

    [[nodiscard]] const QString& url() const { return m_url; }
    void setUrl(const QString& url);
    [[nodiscard]] bool original() const { return m_original; }
    void setOriginal(bool original);
    [[nodiscard]] int cacheWidth() const { return m_cacheWidth; }
    void setCacheWidth(int width);
    [[nodiscard]] int cacheHeight() const { return m_cacheHeight; }
    void setCacheHeight(int height);
    [[nodiscard]] double boxWidth() const { return m_boxWidth; }
    void setBoxWidth(double width);
    [[nodiscard]] double boxHeight() const { return m_boxHeight; }
    void setBoxHeight(double height);
    [[nodiscard]] bool diskCache() const { return m_diskCache; }
    void setDiskCache(bool diskCache);
    [[nodiscard]] const QString& fit() const { return m_fit; }
    void setFit(const QString& fit);
    [[nodiscard]] double availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(double width);
    [[nodiscard]] double availableHeight() const { return m_availableHeight; }
    void setAvailableHeight(double height);
    [[nodiscard]] double devicePixelRatio() const { return m_devicePixelRatio; }
    void setDevicePixelRatio(double ratio);

    [[nodiscard]] View view() const;
    [[nodiscard]] QUrl imageSource() const;
    [[nodiscard]] QString demoReference() const;
    // The decode size the Image is given (Qt decodes scaled); empty: full size.
    [[nodiscard]] QSize decodeSize() const;
    [[nodiscard]] int fillMode() const;
    [[nodiscard]] int recoveryAttempts() const { return m_recoveries; }
    // The resolved source; "" when the reference is blocked.
    [[nodiscard]] const QString& source() const { return m_source; }
    [[nodiscard]] qint64 loadGeneration() const { return m_loadGeneration; }
    // The encoded pixel size of what is shown, read from its header.
    [[nodiscard]] std::optional<QSize> encodedPixelSize() const;
    [[nodiscard]] bool imageCached() const;
    [[nodiscard]] bool keepsPrevious() const;
    [[nodiscard]] bool isScoped() const noexcept { return m_road == Road::Scoped; }
    // The lease of a scoped source while it is held.
    [[nodiscard]] const std::shared_ptr<ContentMediaLease>& lease() const noexcept { return m_lease; }
    // The providers made for a scoped source (dropped with it).
    [[nodiscard]] QStringList trackedProviders() const;
    void setWipeObserver(WipeObserver observer) { m_wipeObserver = std::move(observer); }
    // The state above the view changed (a new scope was installed).
    void setAppState(AppState* state);

    // The Image reports that it decoded a frame, or failed to.
    Q_INVOKABLE void imageReady();
    Q_INVOKABLE void imageFailed();

Q_SIGNALS:
    void configurationChanged();
    void layoutChanged();
    void viewChanged();
    // Once per configuration, after the frame that first shows the error view.
    void failed();
    // The encoded size in pixels, once per source, after a frame.
    void imageSize(QSize size);

private:
    enum class Road { Empty, Blocked, Asset, Demo, File, PublicDisk, Memory, Scoped };

    void configure();
    void dropContent();
    void changeConfiguration();
    void configureScoped();
    void leaseInvalidated();
    [[nodiscard]] bool leaseUsable() const;
    [[nodiscard]] bool scopedStillWanted(qint64 generation, const std::shared_ptr<ContentMediaLease>& lease) const;
    void loadScoped();
    void showPostImage(std::shared_ptr<ScopedPostImage> image);
    void showMemory(std::shared_ptr<MemoryImage> image);
    void wipeLate(QByteArray& bytes) const;
    void loadPublicFile();
    void loadPublicBytes();
    void showFile(std::optional<QString> file);
    void showError();
    void scheduleRecovery();
    void recover();
    void readEncodedInfo();
    void applyEncodedInfo(std::optional<QSize> pixels, double scale);
    void cacheChanged();
    [[nodiscard]] QString providerKey() const;
    void trackProvider();

    Services m_services;
    QPointer<AppMediaCache> m_cache;
    QPointer<AppState> m_appState;
    bool m_started = false;
    bool m_shown = false;

    QString m_url;
    bool m_original = false;
    int m_cacheWidth = -1;
    int m_cacheHeight = -1;
    double m_boxWidth = -1;
    double m_boxHeight = -1;
    bool m_diskCache = true;
    QString m_fit = QStringLiteral("cover");
    double m_availableWidth = -1;
    double m_availableHeight = -1;
    double m_devicePixelRatio = 1;

    WipeObserver m_wipeObserver;
    std::shared_ptr<ContentMediaLease> m_lease;
    std::shared_ptr<ScopedPostImage> m_postImage;
    std::shared_ptr<MemoryImage> m_memory;
    QString m_memoryId;
    QSet<QString> m_tracked;
    qint64 m_paintedGeneration = -1;
    bool m_infoPending = false;
    bool m_bytesAsked = false;
    bool m_afterScoped = false;

    Road m_road = Road::Empty;
    QString m_source;
    qint64 m_loadGeneration = 0;
    qint64 m_cacheGeneration = 0;
    std::optional<QString> m_file;
    bool m_failed = false;
    bool m_errorReported = false;
    int m_recoveries = 0;
    bool m_recoveryInFlight = false;
    TimerHandle m_recoveryTimer;
    std::optional<QSize> m_pixelSize;
    double m_imageScale = 1;
    QString m_sizeReportedFor;
};

} // namespace vesk
