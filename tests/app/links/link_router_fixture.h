#pragma once

#include "app/links/link_context.h"
#include "app/links/link_router.h"

#include "core/json/json_parser.h"
#include "core/state/parts/account_parts.h"
#include "core/state/people/people_directory.h"
#include "core/util/async/one_shot.h"
#include "shared/snack/app_snack_bars.h"
#include "shared/testing/fake_ui_host.h"
#include "tests/core/state/running_task.h"
#include "tests/core/state/state_harness.h"

#include <QList>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vesk::test {

[[nodiscard]] inline JsonObject jsonObject(const char* json)
{
    return parseJson(QByteArray(json)).toObject();
}

template<typename T>
QCoro::Task<T> answerNow(T value)
{
    co_return value;
}

// Answers once the test opens the gate (a lookup still on its way).
template<typename T>
QCoro::Task<T> answerWhenOpened(OneShot<void> gate, T value)
{
    co_await gate.wait();
    co_return value;
}

template<typename T>
QCoro::Task<T> failNow()
{
    throw std::runtime_error("lookup failed");
    co_return T{};
}

// Every URL the launcher was asked to open, and what it answers.
struct RecordingLauncher {
    std::shared_ptr<QList<QUrl>> opened = std::make_shared<QList<QUrl>>();
    bool answer = true;

    [[nodiscard]] TolvaneLinkLauncher launcher() const
    {
        const auto urls = opened;
        const bool result = answer;
        return TolvaneLinkLauncher(
            [urls, result](const QUrl& url) {
                urls->append(url);
                return result;
            },
            [](const QString&, const std::optional<QString>&) { return TolvaneLinkLauncher::ShareOutcome::unavailable; });
    }
};

// A state whose facets answer for a small world: post "p1", clip "c1",
// story "s1", live stream "l1", vesks "news" (id "v-news") and "both", and
// the users "alice" and "both". The navigator starts with one home route.
class LinkRouterTest : public ::testing::Test {
protected:
    LinkRouterTest();

    [[nodiscard]] LinkContext context();
    [[nodiscard]] const FakeUiHost::Call* lastPush() const;
    [[nodiscard]] QVariantMap argumentsOf(const RouteRequest& request) const;
    [[nodiscard]] QString snackText();
    void rememberUser(const QString& id, const QString& username);

    [[nodiscard]] static PostItem post(const char* json) { return PostItem::fromJson(jsonObject(json)); }
    [[nodiscard]] static ShortItem clip(const char* json) { return ShortItem::fromJson(jsonObject(json)); }
    [[nodiscard]] static VeskItem vesk(const QString& id, const QString& slug);

    StateHarness state;
    FakeUiHost navigator;
    bool mounted = true;
    RouteId home = 0;
    // What the facets answer; none when missing.
    QHash<QString, PostItem> posts;
    QHash<QString, ShortItem> clips;
    QHash<QString, VeskItem> vesks;
};

} // namespace vesk::test
