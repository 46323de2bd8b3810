#pragma once

#include "core/models/post_media_item.h"
#include "shared/gallery/app_media_gallery_saver.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class PostVideoHandoff;
class TolvaneUser;
class UiHost;

inline constexpr QLatin1StringView kAppMediaGalleryRouteName{"app-media-gallery"};

// One extra entry of the gallery's menu.
struct AppMediaGalleryAction {
    QString icon;
    QString label;
    std::function<void()> onSelect;
};

// How the gallery is opened beyond its references (all defaulted, so
// callers name only what they set). Predicates and the menu builder are
// asked with the caller's positions, not page indices.
struct AppMediaGalleryOptions {
    // Item i describes reference i; a video item shows a video page.
    QList<PostMediaItem> mediaItems{};
    int initialIndex = 0;
    // The start, sound and lent player of the first video only.
    std::chrono::milliseconds initialVideoPosition{0};
    bool initiallyMuted = false;
    std::shared_ptr<PostVideoHandoff> videoHandoff{};
    std::function<void()> onVideoQualifiedView{};
    bool matureContent = false;
    // Overrides matureContent where it answers.
    std::function<std::optional<bool>(int position)> matureContentAt{};
    bool allowSave = true;
    // No answer counts as yes.
    std::function<std::optional<bool>(int position)> allowSaveAt{};
    std::function<QList<AppMediaGalleryAction>(UiHost& context, int position)> menuActions{};
    // What the download entry's saving reaches; its snack bars show on the
    // context when no host is named.
    AppMediaGallerySaverServices saving{};
};

[[nodiscard]] QUrl appMediaGalleryRouteUrl();

// Shows the references full screen over the current route of `context`
// (the root navigator) and completes once the gallery has closed; at once,
// showing nothing, when no reference is left after trimming.
[[nodiscard]] QCoro::Task<void> openAppMediaGallery(UiHost& context, QStringList urls,
                                                    AppMediaGalleryOptions options = {});

// The user's avatar alone in the gallery; nothing when there is none.
[[nodiscard]] QCoro::Task<void> openProfileAvatar(UiHost& context, const TolvaneUser& user);

} // namespace vesk
