#include "shared/gallery/app_media_gallery_route.h"

#include "shared/gallery/app_media_gallery_page_state.h"
#include "shared/gallery/app_media_gallery_saver.h"
#include "shared/navigation/screen_navigator.h"
#include "shared/navigation/ui_host.h"

#include <QVariantMap>

namespace vesk {

namespace {

QCoro::Task<void> runSave(AppMediaGalleryRoute::SaveHandler handler, UiHost& context, QString url,
                          std::optional<PostMediaItem> item, QPointer<AppMediaGalleryPageState> state)
{
    // The saving mark clears even when the save throws.
    struct Finish {
        QPointer<AppMediaGalleryPageState> state;
        ~Finish()
        {
            if (state)
                state->finishSave();
        }
    } finish{std::move(state)};
    auto saving = handler(context, std::move(url), std::move(item));
    co_await saving;
}

} // namespace

AppMediaGalleryRoute::AppMediaGalleryRoute(UiHost& context, AppMediaGalleryList list, AppMediaGalleryOptions options,
                                           QObject* parent)
    : QObject(parent), m_context(context), m_list(std::move(list)), m_options(std::move(options)),
      m_navigator(dynamic_cast<QObject*>(&context))
{
    m_videoAt.reserve(m_list.count());
    m_posterUrls.reserve(m_list.count());
    for (const std::optional<PostMediaItem>& item : m_list.mediaItems) {
        const bool video = item && item->isVideo();
        m_videoAt.append(video);
        m_posterUrls.append(video ? item->posterUrl() : QString());
    }
    m_matureAt = m_list.answersByPage(m_options.matureContentAt);
    m_saveAllowedAt = m_list.answersByPage(m_options.allowSaveAt);
}

double AppMediaGalleryRoute::initialVideoPosition() const
{
    return static_cast<double>(m_options.initialVideoPosition.count());
}

QList<AppMediaGalleryAction> AppMediaGalleryRoute::actionsAt(int page) const
{
    const int position = m_list.sourcePosition(page);
    if (position < 0 || !m_options.menuActions)
        return {};
    return m_options.menuActions(m_context, position);
}

QVariantList AppMediaGalleryRoute::menuActionsAt(int page) const
{
    QVariantList out;
    for (const AppMediaGalleryAction& action : actionsAt(page))
        out.append(QVariantMap{{QStringLiteral("icon"), action.icon}, {QStringLiteral("label"), action.label}});
    return out;
}

void AppMediaGalleryRoute::runMenuAction(int page, int entry) const
{
    const QList<AppMediaGalleryAction> actions = actionsAt(page);
    if (entry >= 0 && entry < actions.size() && actions.at(entry).onSelect)
        actions.at(entry).onSelect();
}

void AppMediaGalleryRoute::save(int page, AppMediaGalleryPageState* state)
{
    // A caller's handler takes the place of our own saver.
    const bool known = page >= 0 && page < m_list.count();
    if (known && m_saveHandler) {
        spawnScreenTask(this, nullptr,
                        runSave(m_saveHandler, m_context, m_list.urls.at(page), m_list.mediaItems.at(page), state));
    } else if (known && m_saver) {
        m_saver->save(state);
    } else if (state) {
        state->finishSave();
    }
}

} // namespace vesk
