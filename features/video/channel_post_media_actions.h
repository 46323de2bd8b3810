#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace vesk {

class AppState;
class CreatorChannelPostItem;

// What the content report sheet is opened for.
struct ContentReportTarget {
    QString kind; // "video" for a video release, else "channel_post"
    QString id;
    QString excerpt;

    bool operator==(const ContentReportTarget&) const = default;
};

// One entry of a media menu.
struct MediaMenuAction {
    QString icon;
    QString label;
    std::function<void()> run;
};

// What the actions reach: the clipboard and the report sheet's route.
struct ChannelPostMediaServices {
    const AppState* state = nullptr;
    std::function<void(const QString& link)> copyLink;
    std::function<void(const ContentReportTarget& target)> openReport;
};

// The menu actions for a channel post's media: "Поделиться" (this desktop
// has no share sheet, so it copies the link) and "Скопировать ссылку" for
// an unlocked public post with a share link; then, for a signed-in viewer
// other than the author, "Пожаловаться" — "Модерация / жалоба" for a
// platform moderator, who is offered it on own posts too.
[[nodiscard]] std::vector<MediaMenuAction> channelPostMediaActions(const ChannelPostMediaServices& services,
                                                                   const CreatorChannelPostItem& post);

} // namespace vesk
