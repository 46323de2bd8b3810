#include "features/video/channel_post_media_actions.h"

#include "core/models/creator_channel_post_item.h"
#include "core/state/app_state.h"
#include "core/state/security/moderation_rights.h"

namespace vesk {

std::vector<MediaMenuAction> channelPostMediaActions(const ChannelPostMediaServices& services,
                                                     const CreatorChannelPostItem& post)
{
    std::vector<MediaMenuAction> actions;
    const QString link = post.shareUrl().trimmed();
    if (!post.isLocked() && post.accessLevel().trimmed().toLower() == u"public" && !link.isEmpty()) {
        const auto copy = [copyLink = services.copyLink, link] {
            if (copyLink) {
                copyLink(link);
            }
        };
        actions.push_back({QStringLiteral("share_rounded"), QStringLiteral("Поделиться"), copy});
        actions.push_back({QStringLiteral("link_rounded"), QStringLiteral("Скопировать ссылку"), copy});
    }
    const AppState* state = services.state;
    if (state == nullptr) {
        return actions;
    }
    const QString viewer = state->user().id();
    const bool signedIn = state->token().has_value() && !state->token()->isEmpty() && !viewer.isEmpty();
    const bool moderator = state->moderation().isPlatformModerator();
    const bool author = !viewer.isEmpty() && post.author().id() == viewer;
    if (signedIn && (!author || moderator)) {
        ContentReportTarget target{
            .kind = post.isVideoRelease() ? QStringLiteral("video") : QStringLiteral("channel_post"),
            .id = post.id(),
            .excerpt = post.body(),
        };
        actions.push_back({QStringLiteral("flag_rounded"),
                           moderator ? QStringLiteral("Модерация / жалоба") : QStringLiteral("Пожаловаться"),
                           [openReport = services.openReport, target] {
                               if (openReport) {
                                   openReport(target);
                               }
                           }});
    }
    return actions;
}

} // namespace vesk
