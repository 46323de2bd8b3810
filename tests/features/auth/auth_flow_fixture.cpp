#include "tests/features/auth/auth_flow_fixture.h"

namespace vesk::test {

QByteArray requiredDocumentsJson(const QByteArray& extra, const QString& without)
{
    QByteArray list;
    int version = 1;
    for (const char* slug : {"terms-of-use", "personal-data-consent", "privacy-policy", "community-rules",
                             "content-policy", "copyright-policy", "prohibited-content"}) {
        if (QLatin1String(slug) == without) {
            continue;
        }
        if (!list.isEmpty()) {
            list += ',';
        }
        list += R"({"slug":")" + QByteArray(slug) + R"(","version":")" + QByteArray::number(version++) +
                R"(","status":"published","title":"Документ"})";
    }
    if (!extra.isEmpty()) {
        list += ',' + extra;
    }
    return R"({"documents":[)" + list + "]}";
}

std::unique_ptr<EmailAuthScreenState> AuthFlowTest::makeScreen(RouteId route)
{
    auto screen = std::make_unique<EmailAuthScreenState>();
    screen->setUiHost(&host);
    screen->setRouteId(qlonglong(route ? route : homeRoute));
    screen->setTimerSource(state.timers.get());
    screen->setAppState(state.state.get());
    return screen;
}

void AuthFlowTest::atEmail(EmailAuthScreenState& screen, const QString& email)
{
    screen.componentComplete();
    screen.setPreAuthLegalAccepted(true);
    screen.setEmailText(email);
}

void AuthFlowTest::atCode(EmailAuthScreenState& screen, const QString& email)
{
    atEmail(screen, email);
    service.enqueue("POST", kSendCode, ScriptedResponse::json(200, R"({"ok":true})"));
    screen.sendCode();
    ASSERT_TRUE(settled(screen));
    ASSERT_EQ(screen.step(), EmailAuthScreenState::Step::code);
}

void AuthFlowTest::confirmAnswering(EmailAuthScreenState& screen, int status, const QByteArray& answer,
                                    void (EmailAuthScreenState::*action)())
{
    service.enqueue("POST", kConfirm, ScriptedResponse::json(status, answer));
    (screen.*action)();
    ASSERT_TRUE(settled(screen));
}

} // namespace vesk::test
