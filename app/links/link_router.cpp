#include "app/links/link_router.h"

#include "app/links/cabinet_qr_link.h"
#include "app/links/link_router_failure.h"
#include "app/links/link_target_routes.h"
#include "app/links/mention_collision.h"

#include "core/links/tolvane_app_link.h"
#include "core/links/web_links.h"
#include "core/state/app_state.h"
#include "core/state/community/app_state_community.h"
#include "core/state/content/app_state_content.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/state/parts/account_parts.h"
#include "core/state/people/people_directory.h"
#include "shared/navigation/ui_host.h"

#include <QPointer>
#include <QRegularExpression>

#include <optional>

namespace vesk {

namespace {

using Outcome = TolvaneAppLinkOutcome;

[[nodiscard]] bool isBareMention(const QString& text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("@[A-Za-z0-9_.]{3,32}")));
    return pattern.match(text).hasMatch();
}

// What choosing a link's target came to: a screen to push, or an end the
// choice reached by itself (a sheet it showed, a dismissed dialog).
struct TargetChoice {
    std::optional<RouteRequest> screen{};
    std::optional<Outcome> finished{};
};

[[nodiscard]] TargetChoice screenChoice(RouteRequest screen)
{
    return TargetChoice{.screen = std::move(screen), .finished = std::nullopt};
}

[[nodiscard]] TargetChoice finishedChoice(Outcome outcome)
{
    return TargetChoice{.screen = std::nullopt, .finished = outcome};
}

[[nodiscard]] bool holds(const QPointer<AppState>& state, const AppAccountBoundary& boundary)
{
    return state && state->isCurrentAccountBoundary(boundary);
}

// The vesk a locked post or clip is shown under: for a repost the vesk of
// the reposted publication.
template<typename Publication>
[[nodiscard]] const VeskItem* lockedVeskOf(const Publication& publication)
{
    if (publication.isRepost() && publication.originalVesk()) {
        return publication.originalVesk();
    }
    return publication.vesk();
}

enum class LockedKind { post, clip };

[[nodiscard]] QCoro::Task<std::optional<RouteRequest>> openablePublication(QPointer<AppState> state, LockedKind kind,
                                                                          QString id, QString repostId)
{
    if (kind == LockedKind::post) {
        QCoro::Task<std::optional<PostItem>> resolving = state->content().resolveSharedPost(id, repostId);
        const std::optional<PostItem> post = co_await std::move(resolving);
        if (post && !post->isLocked()) {
            co_return postReaderRoute(*post);
        }
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<ShortItem>> resolving = state->content().resolveSharedShort(id, repostId);
    const std::optional<ShortItem> clip = co_await std::move(resolving);
    if (clip && !clip->isLocked()) {
        co_return standaloneShortRoute(*clip);
    }
    co_return std::nullopt;
}

// The locked screen asks again; once the viewer may open the publication,
// the reader takes the locked screen's place in the stack.
QCoro::Task<bool> recheckLockedPublication(LinkContext screen, QPointer<AppState> state, AppAccountBoundary boundary,
                                           LockedKind kind, QString id, QString repostId)
{
    if (!state) {
        co_return false;
    }
    std::optional<RouteRequest> reader;
    try {
        QCoro::Task<std::optional<RouteRequest>> resolving = openablePublication(state, kind, id, repostId);
        reader = co_await std::move(resolving);
    } catch (...) {
        co_return false;
    }
    // replace() swaps the top route: only the locked screen itself may go.
    if (!reader || !screen.mounted() || !holds(state, boundary) || screen.route == 0
        || !screen.navigator->isCurrent(screen.route)) {
        co_return false;
    }
    screen.navigator->replace(std::move(*reader));
    co_return true;
}

[[nodiscard]] LockedPublicationRecheck recheckFor(QPointer<AppState> state, AppAccountBoundary boundary, LockedKind kind,
                                                  QString id, QString repostId)
{
    return {.run = [state, boundary, kind, id, repostId](LinkContext screen) {
        return recheckLockedPublication(std::move(screen), state, boundary, kind, id, repostId);
    }};
}

[[nodiscard]] QCoro::Task<std::optional<TolvaneUser>> findUser(QPointer<AppState> state, QString username)
{
    QCoro::Task<std::optional<TolvaneUser>> lookup = state->accountParts().people().findUserByUsername(username);
    co_return co_await std::move(lookup);
}

[[nodiscard]] QCoro::Task<std::optional<VeskItem>> findVesk(QPointer<AppState> state, QString idOrSlug)
{
    QCoro::Task<std::optional<VeskItem>> lookup = state->vesks().resolveSharedVesk(idOrSlug);
    co_return co_await std::move(lookup);
}

[[nodiscard]] QCoro::Task<TargetChoice> chooseProfileTarget(LinkContext context, QPointer<AppState> state,
                                                            TolvaneAppLink link, bool bareMention,
                                                            AppAccountBoundary boundary)
{
    if (bareMention) {
        QCoro::Task<std::optional<VeskItem>> vesking = findVesk(state, link.id);
        const std::optional<VeskItem> vesk = co_await std::move(vesking);
        if (!state) {
            co_return finishedChoice(Outcome::notFound);
        }
        QCoro::Task<std::optional<TolvaneUser>> finding = findUser(state, link.id);
        const std::optional<TolvaneUser> user = co_await std::move(finding);
        if (vesk && user && context.mounted()) {
            QCoro::Task<std::optional<MentionEntityType>> asking = chooseCollidingMentionTarget(context, link.id);
            const std::optional<MentionEntityType> choice = co_await std::move(asking);
            if (!choice) {
                co_return finishedChoice(Outcome::dismissed);
            }
            if (!context.mounted()) {
                co_return finishedChoice(Outcome::notFound);
            }
            if (*choice == MentionEntityType::User) {
                QCoro::Task<void> preview = showUserProfilePreview(context, *user);
                co_await std::move(preview);
                co_return finishedChoice(Outcome::opened);
            }
            co_return screenChoice(veskChannelRoute(*vesk));
        }
        if (vesk && !user) {
            co_return screenChoice(veskChannelRoute(*vesk));
        }
        if (user && !vesk && context.mounted()) {
            QCoro::Task<void> preview = showUserProfilePreview(context, *user);
            co_await std::move(preview);
            co_return finishedChoice(Outcome::opened);
        }
    }
    if (!context.mounted() || !holds(state, boundary)) {
        co_return finishedChoice(Outcome::notFound);
    }
    QCoro::Task<std::optional<TolvaneUser>> finding = findUser(state, link.id);
    const std::optional<TolvaneUser> user = co_await std::move(finding);
    if (!context.mounted() || !holds(state, boundary)) {
        co_return finishedChoice(Outcome::notFound);
    }
    if (!user) {
        JsonObject onlyName;
        onlyName.insert(QStringLiteral("username"), JsonValue(link.id));
        QCoro::Task<void> preview = showUserProfilePreview(context, TolvaneUser::fromJson(onlyName));
        co_await std::move(preview);
        co_return finishedChoice(Outcome::opened);
    }
    if (!link.photoId.isEmpty()) {
        QCoro::Task<bool> photo = openProfilePhoto(context, *state, user->id(), link.photoId);
        const bool opened = co_await std::move(photo);
        co_return finishedChoice(opened ? Outcome::opened : Outcome::notFound);
    }
    co_return screenChoice(personalPublicationRoute(*user));
}

[[nodiscard]] QCoro::Task<TargetChoice> chooseTarget(LinkContext context, QPointer<AppState> state, TolvaneAppLink link,
                                                     bool bareMention, AppAccountBoundary boundary)
{
    switch (link.kind) {
    case TolvaneAppLinkKind::post: {
        QCoro::Task<std::optional<PostItem>> resolving = state->content().resolveSharedPost(link.id, link.repostId);
        const std::optional<PostItem> post = co_await std::move(resolving);
        if (!post || !state) {
            co_return finishedChoice(Outcome::notFound);
        }
        if (post->isLocked()) {
            co_return screenChoice(lockedPublicationRoute(lockedVeskOf(*post), post->lockReason(),
                                                          QStringLiteral("Публикация"),
                                                          recheckFor(state, boundary, LockedKind::post, link.id,
                                                                     link.repostId)));
        }
        co_return screenChoice(postReaderRoute(*post));
    }
    case TolvaneAppLinkKind::short_: {
        QCoro::Task<std::optional<ShortItem>> resolving = state->content().resolveSharedShort(link.id, link.repostId);
        const std::optional<ShortItem> clip = co_await std::move(resolving);
        if (!clip || !state) {
            co_return finishedChoice(Outcome::notFound);
        }
        if (clip->isLocked()) {
            co_return screenChoice(lockedPublicationRoute(lockedVeskOf(*clip), clip->lockReason(),
                                                          QStringLiteral("Клип"),
                                                          recheckFor(state, boundary, LockedKind::clip, link.id,
                                                                     link.repostId)));
        }
        co_return screenChoice(standaloneShortRoute(*clip));
    }
    case TolvaneAppLinkKind::story: {
        QCoro::Task<std::optional<StoryItem>> resolving = state->content().resolveSharedStory(link.id);
        const std::optional<StoryItem> story = co_await std::move(resolving);
        if (!story) {
            co_return finishedChoice(Outcome::notFound);
        }
        co_return screenChoice(storyViewerRoute(*story));
    }
    case TolvaneAppLinkKind::live: {
        QCoro::Task<LiveLifecycleUpdate> refreshing = state->community().refreshLiveStreamLifecycle(link.id);
        const LiveLifecycleUpdate update = co_await std::move(refreshing);
        if (!update.stream) {
            co_return finishedChoice(Outcome::notFound);
        }
        co_return screenChoice(liveRoute(*update.stream));
    }
    case TolvaneAppLinkKind::vesk: {
        QCoro::Task<std::optional<VeskItem>> resolving = findVesk(state, link.id);
        const std::optional<VeskItem> vesk = co_await std::move(resolving);
        if (!vesk) {
            co_return finishedChoice(Outcome::notFound);
        }
        co_return screenChoice(veskChannelRoute(*vesk, link.sectionId, link.channelId));
    }
    case TolvaneAppLinkKind::profile: {
        QCoro::Task<TargetChoice> choosing = chooseProfileTarget(context, state, link, bareMention, boundary);
        co_return co_await std::move(choosing);
    }
    }
    co_return finishedChoice(Outcome::notFound);
}

QCoro::Task<Outcome> openAppLink(LinkContext context, QString text, QPointer<AppState> state, bool waitForClose)
{
    if (!state) {
        co_return Outcome::notFound;
    }
    if (CabinetQrLink::parse(text)) {
        const bool signedIn = state->token() && !state->token()->isEmpty();
        if (!signedIn || state->appLocked() || !context.mounted()) {
            co_return Outcome::notFound;
        }
        QCoro::Task<void> scanner = showVeskQrScanner(context, text);
        co_await std::move(scanner);
        co_return Outcome::opened;
    }
    const std::optional<TolvaneAppLink> link = TolvaneAppLink::parse(text);
    if (!link) {
        co_return Outcome::notFound;
    }
    const AppAccountBoundary boundary = state->captureAccountBoundary();
    // Only the trimmed text: "@name," parses as a profile but is no bare mention.
    const bool bareMention = isBareMention(text.trimmed());
    TargetChoice choice;
    try {
        QCoro::Task<TargetChoice> choosing = chooseTarget(context, state, *link, bareMention, boundary);
        choice = co_await std::move(choosing);
    } catch (...) {
        co_return Outcome::notFound;
    }
    if (choice.finished) {
        co_return *choice.finished;
    }
    if (!choice.screen || !context.mounted() || !holds(state, boundary)) {
        co_return Outcome::notFound;
    }
    UiHost& navigator = *context.navigator;
    const RouteId route = navigator.push(std::move(*choice.screen));
    if (waitForClose) {
        QCoro::Task<QVariant> closing = navigator.whenClosed(route);
        co_await std::move(closing);
    }
    co_return Outcome::opened;
}

QCoro::Task<bool> openContentLink(LinkContext context, QString text, QPointer<AppState> state,
                                  TolvaneLinkLauncher launcher)
{
    if (!state) {
        co_return false;
    }
    const QString stripped = links::stripContentLinkPunctuation(text);
    if (stripped.isEmpty()) {
        co_return false;
    }
    const bool serviceLink = TolvaneAppLink::parse(stripped).has_value();
    QCoro::Task<Outcome> opening = openAppLink(context, stripped, state, true);
    const Outcome outcome = co_await std::move(opening);
    if (outcome == Outcome::opened) {
        co_return true;
    }
    // The user closed the choice: nothing went wrong, so nothing is said.
    if (outcome == Outcome::dismissed || !state) {
        co_return false;
    }
    if (!serviceLink && !stripped.startsWith(u'@')) {
        const std::optional<QString> normalized = links::normalizeExternalContentLink(stripped);
        if (!normalized) {
            reportLinkRouterFailure(context, *state, LinkRouterFailure::unsafeOrUnsupported());
            co_return false;
        }
        QCoro::Task<bool> launching = launcher.open(*normalized);
        const bool opened = co_await std::move(launching);
        if (!opened && state) {
            reportLinkRouterFailure(context, *state, LinkRouterFailure::externalOpenFailed(*normalized));
        }
        co_return opened;
    }
    reportLinkRouterFailure(context, *state, LinkRouterFailure::internalUnavailable());
    co_return false;
}

QCoro::Task<bool> openMention(LinkContext context, MentionTarget target, QPointer<AppState> state)
{
    if (!state || target.entityId().isEmpty()) {
        co_return false;
    }
    try {
        if (target.entityType() == MentionEntityType::Vesk) {
            QCoro::Task<std::optional<VeskItem>> resolving = findVesk(state, target.entityId());
            const std::optional<VeskItem> vesk = co_await std::move(resolving);
            // A slug that now belongs to another vesk is not the vesk mentioned.
            if (!context.mounted() || !vesk || vesk->id() != target.entityId()) {
                co_return false;
            }
            UiHost& navigator = *context.navigator;
            const RouteId route = navigator.push(veskChannelRoute(*vesk));
            QCoro::Task<QVariant> closing = navigator.whenClosed(route);
            co_await std::move(closing);
            co_return true;
        }
        QCoro::Task<std::optional<TolvaneUser>> finding = findUser(state, target.handle());
        const std::optional<TolvaneUser> user = co_await std::move(finding);
        if (!context.mounted() || !user || user->id() != target.entityId()) {
            co_return false;
        }
        QCoro::Task<void> page = openUserPublicationPage(context, *user);
        co_await std::move(page);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> openedOnly(QCoro::Task<Outcome> opening)
{
    const Outcome outcome = co_await std::move(opening);
    co_return outcome == Outcome::opened;
}

} // namespace

QCoro::Task<TolvaneAppLinkOutcome> openTolvaneAppLinkWithOutcome(LinkContext context, QString text, AppState& state,
                                                                 bool waitForClose)
{
    return openAppLink(std::move(context), std::move(text), QPointer<AppState>(&state), waitForClose);
}

QCoro::Task<bool> openTolvaneAppLink(LinkContext context, QString text, AppState& state, bool waitForClose)
{
    return openedOnly(openAppLink(std::move(context), std::move(text), QPointer<AppState>(&state), waitForClose));
}

QCoro::Task<bool> openTolvaneContentLink(LinkContext context, QString text, AppState& state, TolvaneLinkLauncher launcher)
{
    return openContentLink(std::move(context), std::move(text), QPointer<AppState>(&state), std::move(launcher));
}

QCoro::Task<bool> openStructuredMention(LinkContext context, MentionTarget target, AppState& state)
{
    return openMention(std::move(context), std::move(target), QPointer<AppState>(&state));
}

} // namespace vesk
