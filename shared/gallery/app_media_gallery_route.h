#pragma once

#include "shared/gallery/app_media_gallery_list.h"
#include "shared/gallery/open_app_media_gallery.h"
#include "shared/gallery/publication_engagement_scope.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace vesk {

class AppMediaGallerySaver;

class AppMediaGalleryPageState;
class UiHost;

// What one open gallery route shows and answers: the cleaned pages with
// the caller's per-item answers laid out by page, the menu entries built
// for the caller's positions, and the saving of a page's item.
class AppMediaGalleryRoute : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by openAppMediaGallery")
    Q_PROPERTY(QStringList urls READ urls CONSTANT)
    Q_PROPERTY(QVariantList videoAt READ videoAt CONSTANT)
    Q_PROPERTY(QStringList posterUrls READ posterUrls CONSTANT)
    Q_PROPERTY(int initialIndex READ initialIndex CONSTANT)
    Q_PROPERTY(bool matureContent READ matureContent CONSTANT)
    Q_PROPERTY(QVariantList matureAt READ matureAt CONSTANT)
    Q_PROPERTY(bool allowSave READ allowSave CONSTANT)
    Q_PROPERTY(QVariantList saveAllowedAt READ saveAllowedAt CONSTANT)
    Q_PROPERTY(bool hasMenuActions READ hasMenuActions CONSTANT)
    Q_PROPERTY(double initialVideoPosition READ initialVideoPosition CONSTANT)
    Q_PROPERTY(bool initiallyMuted READ initiallyMuted CONSTANT)
    Q_PROPERTY(QObject* navigator READ navigator CONSTANT)

public:
    // Saves one page's item (its trimmed reference and media item) and tells
    // the outcome through the context; the page's saving mark clears when
    // it ends, unless the gallery has gone by then.
    using SaveHandler = std::function<QCoro::Task<void>(UiHost& context, QString url, std::optional<PostMediaItem> item)>;

    AppMediaGalleryRoute(UiHost& context, AppMediaGalleryList list, AppMediaGalleryOptions options,
                         QObject* parent = nullptr);

    [[nodiscard]] const AppMediaGalleryList& list() const { return m_list; }
    [[nodiscard]] QStringList urls() const { return m_list.urls; }
    [[nodiscard]] QVariantList videoAt() const { return m_videoAt; }
    [[nodiscard]] QStringList posterUrls() const { return m_posterUrls; }
    [[nodiscard]] int initialIndex() const { return m_list.initialIndex; }
    [[nodiscard]] bool matureContent() const { return m_options.matureContent; }
    [[nodiscard]] QVariantList matureAt() const { return m_matureAt; }
    [[nodiscard]] bool allowSave() const { return m_options.allowSave; }
    [[nodiscard]] QVariantList saveAllowedAt() const { return m_saveAllowedAt; }
    [[nodiscard]] bool hasMenuActions() const { return static_cast<bool>(m_options.menuActions); }
    // Milliseconds into the first video.
    [[nodiscard]] double initialVideoPosition() const;
    [[nodiscard]] bool initiallyMuted() const { return m_options.initiallyMuted; }
    [[nodiscard]] QObject* navigator() const { return m_navigator; }

    // The viewed publication's, for the video pages.
    void setRecommendation(std::optional<PublicationRecommendation> recommendation)
    {
        m_recommendation = std::move(recommendation);
    }
    [[nodiscard]] const std::optional<PublicationRecommendation>& recommendation() const { return m_recommendation; }

    // Where the download entry's saves go; none: a save ends at once
    // having saved nothing.
    void setSaveHandler(SaveHandler handler) { m_saveHandler = std::move(handler); }
    [[nodiscard]] bool hasSaveHandler() const { return static_cast<bool>(m_saveHandler); }
    // The gallery's own saving (it keeps the page's saving mark itself); a
    // save handler, when set, takes its place.
    void setSaver(AppMediaGallerySaver* saver) { m_saver = saver; }

    // The menu entries for a page as maps of "icon" and "label".
    Q_INVOKABLE [[nodiscard]] QVariantList menuActionsAt(int page) const;
    Q_INVOKABLE void runMenuAction(int page, int entry) const;
    // The page's saving, started by its state (which marked it saving).
    Q_INVOKABLE void save(int page, vesk::AppMediaGalleryPageState* state);

private:
    [[nodiscard]] QList<AppMediaGalleryAction> actionsAt(int page) const;

    UiHost& m_context;
    AppMediaGalleryList m_list;
    AppMediaGalleryOptions m_options;
    QVariantList m_videoAt;
    QStringList m_posterUrls;
    QVariantList m_matureAt;
    QVariantList m_saveAllowedAt;
    QPointer<QObject> m_navigator;
    SaveHandler m_saveHandler;
    QPointer<AppMediaGallerySaver> m_saver;
    std::optional<PublicationRecommendation> m_recommendation;
};

} // namespace vesk
