#pragma once

#include "core/models/vesk_item.h"
#include "core/state/content/neutral_app_state_content.h"
#include "core/state/security/neutral_security_access.h"
#include "core/state/vesks/neutral_app_state_vesks.h"
#include "core/util/async/blocking_wait.h"
#include "tests/support/core/fake_state_host.h"
#include "tests/support/task_probe.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"

#include <gtest/gtest.h>

namespace vesk::test {

// Signed in as user 7 against the fake service.
class VesksFixture : public ::testing::Test {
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

    static VeskItem vesk(const QString& id, const QString& visibility = {}, const QString& title = {})
    {
        VeskItem::Fields f;
        f.id = id;
        f.visibility = visibility;
        f.title = title.isEmpty() ? id : title;
        return VeskItem(f);
    }

    FakeService service;
    FakeStateHost host;
    NeutralAppStateVesks vesks;
    NeutralAppStateContent content;
    NeutralSecurityAccess security;
};

} // namespace vesk::test
