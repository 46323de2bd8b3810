#pragma once

#include "core/models/vesk_item.h"
#include "core/state/content/content_part.h"
#include "core/state/vesks/neutral_app_state_vesks.h"
#include "tests/support/core/fake_state_host.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

namespace vesk::test {

inline const QString kFeedPath = QStringLiteral("/api/feed/");

inline QStringList postIds(const QList<PostItem>& posts)
{
    QStringList ids;
    for (const PostItem& post : posts) {
        ids << post.id();
    }
    return ids;
}

// Whether `error` holds an exception of type E.
template <typename E>
bool failsWith(const std::exception_ptr& error)
{
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

// The content part over the fake service, signed in as user 7, with the
// public vesk "news" known.
class ContentFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me")));
    }

    void switchAccount() { host.signIn(QStringLiteral("token-b"), makeUser(QStringLiteral("8"), QStringLiteral("other"))); }

    FakeService service;
    FakeStateHost host;
    NeutralAppStateVesks vesks;
    ContentPart content{host, vesks};
};

} // namespace vesk::test
