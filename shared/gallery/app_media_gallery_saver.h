#pragma once

#include "core/media/device_media_exporter.h"
#include "core/models/post_media_item.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace vesk {

class AppMediaGalleryPageState;
class AppState;
class Clock;
class MediaRuntime;
class UiHost;

// What the gallery's saving reaches outside the page.
struct AppMediaGallerySaverServices {
    // The account whose scoped media are fetched; may be null (public media only).
    AppState* state = nullptr;
    // The state's runtime when null.
    MediaRuntime* media = nullptr;
    // The runtime's exporter when null.
    const DeviceMediaExporter* exporter = nullptr;
    // Where the result is told; no snack bar without one.
    UiHost* host = nullptr;
    // Milliseconds in fallback names; the state's clock, else the system's.
    const Clock* clock = nullptr;
};

// Saves a gallery page's current item into the device's downloads and tells
// the result in a snack bar. A video goes through saveAppMediaSource as
// "video/mp4"; a picture is saved from a local file of our own media
// folders or from the public media cache (a scoped content-media route
// through saveAppMediaSource), named and typed by the gallery's save rules.
// One save at a time, marked by the page's saving flag; a page that is gone
// by the answer hears nothing.
class AppMediaGallerySaver : public QObject {
    Q_OBJECT

public:
    // mediaItems: the item of each page of the gallery (by page index).
    AppMediaGallerySaver(AppMediaGallerySaverServices services, QList<std::optional<PostMediaItem>> mediaItems,
                         QObject* parent = nullptr);
    ~AppMediaGallerySaver() override;

    // Saves the page's current item. The page may have marked saving
    // already (its download entry does so before asking); otherwise this
    // marks it. False, and nothing saved, while a save runs or when the
    // current item may not be saved.
    Q_INVOKABLE bool save(vesk::AppMediaGalleryPageState* page);

    [[nodiscard]] bool running() const { return m_running; }
    // The copy the last finished save made, as the saving side described it.
    [[nodiscard]] const std::optional<ExportedMediaFile>& lastSaved() const { return m_lastSaved; }

    // "Сохранено в «<location>»: <name>".
    [[nodiscard]] static QString savedText(const QString& location, const QString& name);
    // "Не удалось сохранить файл": any failure on the way.
    [[nodiscard]] static QString fileFailedText();

Q_SIGNALS:
    // A save ended (the page may be gone); saved when a copy was made.
    void finished(bool saved);

private:
    [[nodiscard]] MediaRuntime* media() const;
    [[nodiscard]] const DeviceMediaExporter* exporter() const;
    [[nodiscard]] const Clock& clock() const;

    AppMediaGallerySaverServices m_services;
    QList<std::optional<PostMediaItem>> m_mediaItems;
    std::optional<ExportedMediaFile> m_lastSaved;
    bool m_running = false;
};

} // namespace vesk
