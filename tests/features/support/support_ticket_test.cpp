#include "features/support/support_ticket_screen_state.h"

#include "core/state/app_state_scope.h"
#include "shared/services/ui_services.h"
#include "tests/features/support/support_fixture.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>

namespace vesk::test {
namespace {

const QString kTicket = QStringLiteral("/api/support/tickets/t1/");

QByteArray ticketJson(const char* id, const char* status, const char* messages = "[]")
{
    return QByteArray(R"({"ticket":{"id":")") + id + R"(","subject":"Не приходит код","status":")" + status
        + R"(","messages":)" + messages + "}}";
}

class SupportTicket : public SupportTest {
protected:
    void open(SupportTicketScreenState& screen, const QString& id = QStringLiteral("t1"))
    {
        inject(screen);
        screen.setTicketId(id);
        screen.start();
    }
    [[nodiscard]] QList<RecordedRequest> posts(const QString& path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : api.requestsTo(path)) {
            if (request.method == "POST") {
                found.append(request);
            }
        }
        return found;
    }
    [[nodiscard]] qsizetype gets(const QString& path) const { return api.requestsTo(path).size() - posts(path).size(); }
};

TEST_F(SupportTicket, LoadsPollsEverySevenSecondsAndStopsWhileMinimised)
{
    api.on("GET", kTicket, ScriptedResponse::json(200, ticketJson("t1", "waiting_user",
        R"([{"is_support":true,"body":"Здравствуйте!"},{"is_support":"true","body":"Спасибо"}])")));
    SupportTicketScreenState screen;
    open(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen.loading(); }));
    EXPECT_EQ(screen.title(), QStringLiteral("Не приходит код"));
    ASSERT_EQ(screen.messages().size(), 2);
    EXPECT_TRUE(screen.messages()[0].toMap().value(QStringLiteral("fromSupport")).toBool());
    EXPECT_FALSE(screen.messages()[1].toMap().value(QStringLiteral("fromSupport")).toBool());
    EXPECT_TRUE(screen.composerShown());

    clock.advance(SupportTicketScreenState::kPollMicros);
    ASSERT_TRUE(waitUntil([&] { return gets(kTicket) == 2 && !screen.loadInFlight(); }));
    minimise();
    clock.advance(3 * SupportTicketScreenState::kPollMicros);
    QTest::qWait(100);
    EXPECT_EQ(gets(kTicket), 2);
    restore();
    EXPECT_TRUE(waitUntil([&] { return gets(kTicket) == 3; }));
}

TEST_F(SupportTicket, ClosedTicketHasNoComposer)
{
    api.on("GET", kTicket, ScriptedResponse::json(200, ticketJson("t1", "closed", R"([{"body":"Решено"}])")));
    SupportTicketScreenState screen;
    open(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen.loading(); }));
    EXPECT_FALSE(screen.composerShown());
    EXPECT_EQ(screen.messages().size(), 1);
}

TEST_F(SupportTicket, IdWithASlashTravelsAsOneEncodedSegment)
{
    api.on("GET", QStringLiteral("/api/support/tickets/a/b/"), ScriptedResponse::json(200, ticketJson("a/b", "open")));
    SupportTicketScreenState screen;
    open(screen, QStringLiteral("a/b"));
    ASSERT_TRUE(waitUntil([&] { return !screen.loading(); }));
    ASSERT_EQ(api.requests().size(), 1);
    EXPECT_EQ(api.requests().first().rawPath, QByteArray("/api/support/tickets/a%2Fb/"));
    EXPECT_EQ(screen.error(), QString());
}

TEST_F(SupportTicket, DotIdIsAFailedLoadWithoutARequest)
{
    SupportTicketScreenState screen;
    open(screen, QStringLiteral(".."));
    ASSERT_TRUE(waitUntil([&] { return !screen.loading(); }));
    EXPECT_EQ(screen.error(), QStringLiteral("Не удалось открыть обращение."));
    EXPECT_TRUE(api.requests().isEmpty());
}

TEST_F(SupportTicket, AnswerForAnotherTicketFailsTheFirstLoadAndChangesNothingLater)
{
    api.enqueue("GET", kTicket, ScriptedResponse::json(200, ticketJson("t2", "open")));
    api.enqueue("GET", kTicket, ScriptedResponse::json(200, ticketJson("t1", "open", R"([{"body":"Первое"}])")));
    api.on("GET", kTicket, ScriptedResponse::json(200, R"({"ticket":"t1"})"));
    SupportTicketScreenState screen;
    open(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen.loading(); }));
    EXPECT_EQ(screen.error(), QStringLiteral("Не удалось открыть обращение."));

    screen.retry();
    ASSERT_TRUE(waitUntil([&] { return screen.error().isEmpty() && screen.messages().size() == 1; }));
    clock.advance(SupportTicketScreenState::kPollMicros);
    ASSERT_TRUE(waitUntil([&] { return gets(kTicket) == 3 && !screen.loadInFlight(); }));
    EXPECT_EQ(screen.error(), QString());
    EXPECT_EQ(screen.messages().size(), 1);
}

TEST_F(SupportTicket, ReplyKeepsWhatWasTypedMeanwhileAndPausesThePoll)
{
    api.on("GET", kTicket, ScriptedResponse::json(200, ticketJson("t1", "open")));
    api.on("POST", kTicket, ScriptedResponse::held(ScriptedResponse::json(201, "{}")));
    SupportTicketScreenState screen;
    open(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen.loading(); }));

    screen.setReply(QStringLiteral("  Код так и не пришёл  "));
    screen.send();
    ASSERT_TRUE(api.waitForHeld(1));
    EXPECT_TRUE(screen.sending());
    clock.advance(2 * SupportTicketScreenState::kPollMicros);
    QTest::qWait(100);
    EXPECT_EQ(gets(kTicket), 1) << "no poll while sending";
    screen.send();
    screen.setReply(QStringLiteral("И ещё"));
    api.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !screen.sending() && gets(kTicket) == 2; }));
    EXPECT_EQ(screen.reply(), QStringLiteral("И ещё"));
    const QList<RecordedRequest> sent = posts(kTicket);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(field(sent.first(), "body"), QByteArray("Код так и не пришёл"));
    EXPECT_FALSE(multipartPart(sent.first().header("content-type"), sent.first().body, "attachment"));
}

TEST_F(SupportTicket, BlanksAloneSendNothingAndAFileAloneSendsAnEmptyBody)
{
    api.on("GET", kTicket, ScriptedResponse::json(200, ticketJson("t1", "open")));
    api.on("POST", kTicket, ScriptedResponse::json(201, "{}"));
    SupportTicketScreenState screen;
    open(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen.loading(); }));
    screen.setReply(QStringLiteral(" \n\t "));
    blockingWait(screen.sendReply());
    EXPECT_TRUE(posts(kTicket).isEmpty());

    // A file without an extension goes as an own copy, removed afterwards.
    screen.setAttachment(PickedFile{userFile(QStringLiteral("trace"), "TRACE"), std::nullopt});
    blockingWait(screen.sendReply());
    const QList<RecordedRequest> sent = posts(kTicket);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(field(sent.first(), "body"), QByteArray(""));
    EXPECT_EQ(field(sent.first(), "attachment"), QByteArray("TRACE"));
    EXPECT_FALSE(screen.hasAttachment());
    EXPECT_EQ(screen.reply(), QString()) << "the field held exactly what was sent";
    EXPECT_TRUE(copiesLeft().isEmpty());
}

TEST_F(SupportTicket, FailedReplyKeepsTheTextAndTheFile)
{
    api.on("GET", kTicket, ScriptedResponse::json(200, ticketJson("t1", "open")));
    api.on("POST", kTicket, ScriptedResponse::json(500, "{}"));
    SupportTicketScreenState screen;
    open(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen.loading(); }));
    screen.setReply(QStringLiteral("Ответ"));
    screen.setAttachment(PickedFile{userFile(QStringLiteral("a.txt"), "A"), std::nullopt});
    blockingWait(screen.sendReply());
    EXPECT_FALSE(screen.sending());
    EXPECT_EQ(screen.reply(), QStringLiteral("Ответ"));
    EXPECT_TRUE(screen.hasAttachment());
    EXPECT_EQ(snackText(), QStringLiteral("Ошибка сервера"));
}

TEST_F(SupportTicket, OnlyPublicWebLinksReachTheOpener)
{
    SupportTicketScreenState screen;
    inject(screen);
    QList<QUrl> opened;
    bool answer = true;
    screen.services().setUrlOpener([&](const QUrl& url) { opened.append(url); return answer; });
    const struct {
        const char* url;
        bool reaches;
        const char16_t* snack;
    } cases[] = {
        {"ftp://files.example.com/a.pdf", false, u"Ссылка на вложение недоступна."},
        {"http://192.168.1.1/a.pdf", false, u"Ссылка на вложение недоступна."},
        {"https://localhost/a.pdf", false, u"Ссылка на вложение недоступна."},
        {"", false, u"Ссылка на вложение недоступна."},
        {"  https://cdn.example.com/a.pdf ", true, nullptr},
        {"http://cdn.example.com/b.txt", true, nullptr},
    };
    for (const auto& c : cases) {
        host.snackBars()->close(host.snackBars()->token());
        const qsizetype before = opened.size();
        screen.openAttachment(QLatin1String(c.url));
        EXPECT_EQ(opened.size() - before, c.reaches ? 1 : 0) << c.url;
        EXPECT_EQ(snackText(), c.snack ? QString::fromUtf16(c.snack) : QString()) << c.url;
    }
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://cdn.example.com/a.pdf")));
    answer = false;
    screen.openAttachment(QStringLiteral("https://cdn.example.com/a.pdf"));
    EXPECT_EQ(snackText(), QStringLiteral("Не удалось открыть вложение."));
}

TEST_F(SupportTicket, HostileConversationRendersOffscreen)
{
    QByteArray messages = "[";
    for (int i = 0; i < 10000; ++i) {
        messages += i % 3 == 0 ? "7," : (i % 3 == 1 ? R"({"is_support":true,"attachment":{"name":"x"}},)" : R"({"body":"ok"},)");
    }
    messages += R"({"body":")" + QByteArray(300000, 'w') + R"("}])";
    api.on("GET", kTicket, ScriptedResponse::json(200, ticketJson("t1", "open", messages.constData())));
    QmlHarness qml(QSize(480, 900));
    AppStateScope::install(qml.engine(), harness.state.get());
    UiServices::forEngine(&qml.engine())->setTimerSource(&timers);
    ASSERT_TRUE(qml.load(QUrl(QStringLiteral("qrc:/Vesk/Support/SupportTicketScreen.qml")),
                         {{QStringLiteral("ticketId"), QStringLiteral("t1")}}))
        << qml.errors().toStdString();
    ASSERT_TRUE(waitUntil([&] { return qml.findItem(QStringLiteral("support-message-bubble-1")) != nullptr; }));
    EXPECT_TRUE(qml.findItem(QStringLiteral("support-ticket-composer"))->isVisible());
    auto* screen = qobject_cast<SupportTicketScreenState*>(qml.root()->property("ticketState").value<QObject*>());
    EXPECT_EQ(screen->messages().size(), 10001);
    EXPECT_TRUE(qml.findItem(QStringLiteral("support-message-bubble-1-attachment"))->isVisible());
    EXPECT_EQ(qml.findItem(QStringLiteral("support-message-bubble-9000")), nullptr) << "bubbles are built lazily";
}

} // namespace
} // namespace vesk::test
