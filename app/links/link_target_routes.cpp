#include "app/links/link_target_routes.h"

#include "app/root/screen_routes.h"
#include "core/state/app_state.h"
#include "shared/navigation/ui_host.h"

#include <QPointer>
#include <QVariantList>

namespace vesk {

namespace {

[[nodiscard]] QVariantMap userArguments(const TolvaneUser& user)
{
    return {
        {QStringLiteral("userId"), user.id()},
        {QStringLiteral("username"), user.username()},
        {QStringLiteral("user"), QVariant::fromValue(user)},
    };
}

} // namespace

RouteRequest postReaderRoute(const PostItem& post)
{
    return screenRoute(QStringLiteral("PostReaderScreen"), QStringLiteral("Публикация"),
                       {
                           {QStringLiteral("postId"), post.id()},
                           {QStringLiteral("repostId"), post.repostId()},
                           {QStringLiteral("post"), QVariant::fromValue(post)},
                       });
}

RouteRequest standaloneShortRoute(const ShortItem& clip)
{
    return screenRoute(QStringLiteral("ShortsScreen"), QStringLiteral("Клипы"),
                       {
                           {QStringLiteral("shortId"), clip.id()},
                           {QStringLiteral("repostId"), clip.repostId()},
                           {QStringLiteral("shorts"), QVariant::fromValue(QList<ShortItem>{clip})},
                           {QStringLiteral("startIndex"), 0},
                           {QStringLiteral("standalone"), true},
                       });
}

RouteRequest storyViewerRoute(const StoryItem& story)
{
    return screenRoute(QStringLiteral("StoryViewerScreen"), QStringLiteral("История"),
                       {
                           {QStringLiteral("storyId"), story.id()},
                           {QStringLiteral("stories"), QVariant::fromValue(QList<StoryItem>{story})},
                           {QStringLiteral("initialIndex"), 0},
                       });
}

RouteRequest liveRoute(const LiveStreamItem& stream)
{
    return screenRoute(QStringLiteral("LiveScreen"), QStringLiteral("Прямой эфир"),
                       {
                           {QStringLiteral("streamId"), stream.id()},
                           {QStringLiteral("stream"), QVariant::fromValue(stream)},
                       });
}

RouteRequest veskChannelRoute(const VeskItem& vesk, const QString& sectionId, const QString& channelId)
{
    return screenRoute(QStringLiteral("VeskChannelScreen"), QStringLiteral("Веск"),
                       {
                           {QStringLiteral("veskId"), vesk.id()},
                           {QStringLiteral("vesk"), QVariant::fromValue(vesk)},
                           {QStringLiteral("sectionId"), sectionId},
                           {QStringLiteral("channelId"), channelId},
                       });
}

RouteRequest personalPublicationRoute(const TolvaneUser& user)
{
    return screenRoute(QStringLiteral("PersonalPublicationScreen"), QStringLiteral("Публикации"), userArguments(user));
}

RouteRequest lockedPublicationRoute(const VeskItem* vesk, const QString& lockReason, const QString& kindLabel,
                                    LockedPublicationRecheck recheck)
{
    return screenRoute(QStringLiteral("LockedPublicationScreen"), kindLabel,
                       {
                           {QStringLiteral("veskId"), vesk ? vesk->id() : QString()},
                           {QStringLiteral("vesk"), vesk ? QVariant::fromValue(*vesk) : QVariant()},
                           {QStringLiteral("lockReason"), lockReason},
                           {QStringLiteral("kindLabel"), kindLabel},
                           {QStringLiteral("recheck"), QVariant::fromValue(std::move(recheck))},
                       });
}

QCoro::Task<void> showVeskQrScanner(LinkContext context, QString initialLoginLink)
{
    if (!context.mounted()) {
        co_return;
    }
    RouteRequest scanner = screenRoute(QStringLiteral("VeskQrScannerScreen"), QStringLiteral("Сканер QR-кода"),
                                       {{QStringLiteral("initialLoginLink"), initialLoginLink}});
    const RouteId route = context.navigator->push(std::move(scanner));
    co_await context.navigator->whenClosed(route);
}

QCoro::Task<void> showUserProfilePreview(LinkContext context, TolvaneUser user)
{
    if (!context.mounted()) {
        co_return;
    }
    RouteRequest sheet = screenRoute(QStringLiteral("UserProfilePreview"), QStringLiteral("Профиль"), userArguments(user));
    sheet.kind = RouteKind::Sheet;
    sheet.sheetHeightFraction = 0.5;
    const RouteId route = context.navigator->push(std::move(sheet));
    co_await context.navigator->whenClosed(route);
}

QCoro::Task<bool> openProfilePhoto(LinkContext context, AppState& state, QString userId, QString photoId)
{
    if (!context.mounted() || state.appLocked() || userId.isEmpty() || photoId.isEmpty()) {
        co_return false;
    }
    context.navigator->push(screenRoute(QStringLiteral("ProfilePhotoViewer"), QStringLiteral("Фото профиля"),
                                        {
                                            {QStringLiteral("userId"), userId},
                                            {QStringLiteral("photoId"), photoId},
                                        }));
    co_return true;
}

QCoro::Task<void> openUserPublicationPage(LinkContext context, TolvaneUser user)
{
    if (!context.mounted()) {
        co_return;
    }
    const RouteId route = context.navigator->push(personalPublicationRoute(user));
    co_await context.navigator->whenClosed(route);
}

} // namespace vesk
