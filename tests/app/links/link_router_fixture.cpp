#include "tests/app/links/link_router_fixture.h"

#include "app/root/screen_routes.h"

namespace vesk::test {

LinkRouterTest::LinkRouterTest()
{
    home = navigator.push(screenRoute(QStringLiteral("HomeScreen"), QStringLiteral("Лента")));
    posts.insert(QStringLiteral("p1"), post(R"({"id": "p1", "text": "Привет", "vesk": {"id": "v-news", "slug": "news"}})"));
    clips.insert(QStringLiteral("c1"), clip(R"({"id": "c1", "vesk": {"id": "v-news", "slug": "news"}})"));
    vesks.insert(QStringLiteral("news"), vesk(QStringLiteral("v-news"), QStringLiteral("news")));
    vesks.insert(QStringLiteral("v-news"), vesk(QStringLiteral("v-news"), QStringLiteral("news")));
    vesks.insert(QStringLiteral("both"), vesk(QStringLiteral("v-both"), QStringLiteral("both")));
    rememberUser(QStringLiteral("u-alice"), QStringLiteral("alice"));
    rememberUser(QStringLiteral("u-both"), QStringLiteral("both"));

    state.content->sharedPost = [this](QString id, QString) {
        return answerNow(posts.contains(id) ? std::optional<PostItem>(posts.value(id)) : std::nullopt);
    };
    state.content->sharedShort = [this](QString id, QString) {
        return answerNow(clips.contains(id) ? std::optional<ShortItem>(clips.value(id)) : std::nullopt);
    };
    state.content->sharedStory = [](QString id) {
        return answerNow(id == u"s1" ? std::optional<StoryItem>(StoryItem::fromJson(jsonObject(R"({"id": "s1"})")))
                                     : std::nullopt);
    };
    state.community->liveLifecycle = [](QString id) {
        if (id != u"l1") {
            return answerNow(LiveLifecycleUpdate{.disposition = LiveLifecycleDisposition::remoteGone, .stream = {}});
        }
        return answerNow(LiveLifecycleUpdate{.disposition = LiveLifecycleDisposition::updated,
                                             .stream = LiveStreamItem::fromJson(jsonObject(R"({"id": "l1"})"))});
    };
    state.vesks->sharedVesk = [this](QString idOrSlug) {
        return answerNow(vesks.contains(idOrSlug) ? std::optional<VeskItem>(vesks.value(idOrSlug)) : std::nullopt);
    };
}

LinkContext LinkRouterTest::context()
{
    return LinkContext{.navigator = &navigator, .route = 0, .alive = [this] { return mounted; }};
}

const FakeUiHost::Call* LinkRouterTest::lastPush() const
{
    for (qsizetype i = navigator.calls().size() - 1; i >= 0; --i) {
        const FakeUiHost::Call& call = navigator.calls().at(i);
        if (call.operation == u"push" || call.operation == u"replace") {
            return call.route == home ? nullptr : &call;
        }
    }
    return nullptr;
}

QVariantMap LinkRouterTest::argumentsOf(const RouteRequest& request) const
{
    return request.properties.value(QStringLiteral("arguments")).toMap();
}

QString LinkRouterTest::snackText()
{
    AppSnackBars* bars = navigator.snackBars();
    return bars && bars->showing() ? bars->text() : QString();
}

void LinkRouterTest::rememberUser(const QString& id, const QString& username)
{
    TolvaneUser::Fields fields;
    fields.id = id;
    fields.username = username;
    fields.displayName = username;
    // With an avatar the directory answers from memory, without a request.
    fields.avatarUrl = QStringLiteral("https://media.vesk.test/a/") + id + QStringLiteral(".jpg");
    state->accountParts().people().rememberDiscoveredUser(TolvaneUser(fields));
}

VeskItem LinkRouterTest::vesk(const QString& id, const QString& slug)
{
    JsonObject json;
    json.insert(QStringLiteral("id"), JsonValue(id));
    json.insert(QStringLiteral("slug"), JsonValue(slug));
    json.insert(QStringLiteral("title"), JsonValue(slug));
    return VeskItem::fromJson(json);
}

} // namespace vesk::test
