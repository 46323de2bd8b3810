#pragma once

#include "core/state/chat/neutral_app_state_chat.h"
#include "core/state/community/neutral_app_state_community.h"
#include "core/state/content/neutral_app_state_content.h"
#include "core/state/security/neutral_security_access.h"
#include "core/state/vesks/neutral_app_state_vesks.h"
#include "core/state/people/contact_book.h"
#include "core/state/people/people_directory.h"
#include "tests/support/core/fake_state_host.h"
#include "core/util/async/blocking_wait.h"
#include "tests/support/task_probe.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"

#include <gtest/gtest.h>

namespace vesk::test {

// The people facets over neutral neighbours and the fake service, signed
// in as user 7 ("me").
class PeopleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        host.signIn(QStringLiteral("token-a"), makeUser(QStringLiteral("7"), QStringLiteral("me"), QStringLiteral("Me")));
    }

    [[nodiscard]] int requestsTo(const QString& path) const { return int(service.requestsTo(path).size()); }

    static ScriptedResponse profile(const QString& id, const QString& username, const QString& avatar = {})
    {
        return ScriptedResponse::json(200, QStringLiteral(R"({"profile":{"id":"%1","username":"%2","name":"%3","avatar_url":"%4"}})")
                                               .arg(id, username, username.toUpper(), avatar)
                                               .toUtf8());
    }

    FakeService service;
    FakeStateHost host;
    NeutralAppStateChat chat{host};
    NeutralAppStateVesks vesks;
    NeutralAppStateContent content;
    NeutralAppStateCommunity community;
    NeutralSecurityAccess security;
    ContactBook contacts{host};
    PeopleDirectory people{host, contacts, chat, vesks};
};

inline const QString kPublicProfile = QStringLiteral("/api/social/public-profile/");

inline QString byUsername(const QString& name)
{
    return QStringLiteral("/api/users/by-username/") + name + u'/';
}

} // namespace vesk::test
