#include "features/support/new_support_ticket_sheet_state.h"
#include "features/support/support_screen_state.h"

#include "core/state/app_state_scope.h"
#include "shared/services/ui_services.h"
#include "tests/features/support/support_fixture.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>

namespace vesk::test {
namespace {

const QString kTickets = QStringLiteral("/api/support/tickets/");
const QByteArray kTwoTickets = R"({"results":[
    {"id":"t1","subject":"Не приходит код","status":"open","unread":3},
    "not a ticket",
    {"id":"t2","subject":"Вопрос по выплатам","status":"resolved","unread":"3"}]})";

using SupportList = SupportTest;

TEST_F(SupportList, LoadsTheObjectTicketsAndPollsEveryTwentySecondsWhileResumed)
{
    api.on("GET", kTickets, ScriptedResponse::json(200, kTwoTickets));
    SupportScreenState screen;
    inject(screen);
    screen.start();
    ASSERT_TRUE(waitUntil([&] { return !screen.loading(); }));
    ASSERT_EQ(screen.tickets().size(), 2);
    EXPECT_EQ(screen.error(), QString());
    EXPECT_EQ(screen.ticketCards()[0].toMap().value(QStringLiteral("statusText")).toString(), QStringLiteral("Открыто"));
    EXPECT_EQ(countTo(kTickets), 1);

    clock.advance(SupportScreenState::kPollMicros);
    EXPECT_TRUE(waitUntil([&] { return countTo(kTickets) == 2 && !screen.loadInFlight(); }));

    // Minimised: the timer fires and nothing goes out; back: a silent load at once.
    minimise();
    EXPECT_FALSE(screen.foreground());
    clock.advance(SupportScreenState::kPollMicros);
    QTest::qWait(100);
    EXPECT_EQ(countTo(kTickets), 2);
    restore();
    EXPECT_TRUE(waitUntil([&] { return countTo(kTickets) == 3; }));
    EXPECT_FALSE(screen.loading()) << "the load on return is silent";
}

TEST_F(SupportList, TriggerDuringARunningLoadIsDropped)
{
    api.on("GET", kTickets, ScriptedResponse::held(ScriptedResponse::json(200, kTwoTickets)));
    SupportScreenState screen;
    inject(screen);
    screen.start();
    ASSERT_TRUE(api.waitForHeld(1));
    screen.refresh();
    clock.advance(SupportScreenState::kPollMicros);
    QTest::qWait(100);
    EXPECT_EQ(countTo(kTickets), 1);
    api.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !screen.loadInFlight() && screen.tickets().size() == 2; }));
    screen.refresh();
    EXPECT_TRUE(waitUntil([&] { return countTo(kTickets) == 2; }));
}

TEST_F(SupportList, FailedSilentPollKeepsTheListAndAFailedNormalLoadShowsThePanel)
{
    api.enqueue("GET", kTickets, ScriptedResponse::json(200, kTwoTickets));
    api.on("GET", kTickets, ScriptedResponse::json(500, "{}"));
    SupportScreenState screen;
    inject(screen);
    screen.start();
    ASSERT_TRUE(waitUntil([&] { return screen.tickets().size() == 2; }));

    clock.advance(SupportScreenState::kPollMicros);
    ASSERT_TRUE(waitUntil([&] { return countTo(kTickets) == 2 && !screen.loadInFlight(); }));
    EXPECT_EQ(screen.tickets().size(), 2);
    EXPECT_EQ(screen.error(), QString());

    screen.refresh();
    ASSERT_TRUE(waitUntil([&] { return !screen.error().isEmpty(); }));
    EXPECT_EQ(screen.error(), QStringLiteral("Ошибка сервера"));
    EXPECT_FALSE(screen.loading());
}

TEST_F(SupportList, ResultsThatAreNoListGiveAnEmptyList)
{
    api.on("GET", kTickets, ScriptedResponse::json(200, R"({"results":{"id":"t1"}})"));
    SupportScreenState screen;
    inject(screen);
    screen.start();
    ASSERT_TRUE(waitUntil([&] { return !screen.loading(); }));
    EXPECT_TRUE(screen.tickets().isEmpty());
    EXPECT_EQ(screen.error(), QString());
}

TEST_F(SupportList, SignedOutShowsTheSignInTextAndDisablesNewTicket)
{
    harness->setSessionCredentials(std::nullopt, QString(), std::nullopt);
    QmlHarness qml(QSize(480, 900));
    AppStateScope::install(qml.engine(), harness.state.get());
    ASSERT_TRUE(qml.load(QUrl(QStringLiteral("qrc:/Vesk/Support/SupportScreen.qml")))) << qml.errors().toStdString();
    auto* screen = qobject_cast<SupportScreenState*>(qml.root()->property("supportState").value<QObject*>());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !screen->loading(); }));
    EXPECT_EQ(screen->error(), QStringLiteral("Войдите в аккаунт, чтобы обратиться в поддержку."));
    EXPECT_FALSE(screen->canCreate());
    QQuickItem* button = qml.findItem(QStringLiteral("support-new-ticket"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(waitUntil([&] { return qml.findItem(QStringLiteral("support-error"))->isVisible(); }));
    EXPECT_EQ(countTo(kTickets), 0);
}

TEST_F(SupportList, CardsShowTheBadgeOnlyForANumericUnreadCount)
{
    api.on("GET", kTickets, ScriptedResponse::json(200, kTwoTickets));
    QmlHarness qml(QSize(480, 900));
    AppStateScope::install(qml.engine(), harness.state.get());
    UiServices::forEngine(&qml.engine())->setTimerSource(&timers);
    ASSERT_TRUE(qml.load(QUrl(QStringLiteral("qrc:/Vesk/Support/SupportScreen.qml")))) << qml.errors().toStdString();
    ASSERT_TRUE(waitUntil([&] { return qml.findItem(QStringLiteral("support-ticket-card-t2")) != nullptr; }));
    EXPECT_TRUE(qml.findItem(QStringLiteral("support-ticket-card-t1-badge"))->isVisible());
    EXPECT_FALSE(qml.findItem(QStringLiteral("support-ticket-card-t2-badge"))->isVisible());
    EXPECT_FALSE(qml.findItem(QStringLiteral("support-empty"))->isVisible());

    // A tap opens the conversation as a page; closing it reloads the list.
    auto* screen = qobject_cast<SupportScreenState*>(qml.root()->property("supportState").value<QObject*>());
    screen->services().setUiHost(&host);
    // Both cards laid out one below the other before the tap, or it may
    // land on the second one still drawn over the first.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* first = qml.findItem(QStringLiteral("support-ticket-card-t1"));
        QQuickItem* second = qml.findItem(QStringLiteral("support-ticket-card-t2"));
        return first && second && first->height() > 0
            && second->mapToScene(QPointF()).y() >= first->mapToScene(QPointF(0, first->height())).y();
    }));
    ASSERT_TRUE(qml.click(QStringLiteral("support-ticket-card-t1")));
    ASSERT_TRUE(waitUntil([&] { return host.countOf(QStringLiteral("push")) == 1; }));
    EXPECT_EQ(host.calls().last().request.name, QStringLiteral("SupportTicketScreen"));
    EXPECT_EQ(host.calls().last().request.properties.value(QStringLiteral("ticketId")).toString(), QStringLiteral("t1"));
    host.answer(host.top(), {});
    EXPECT_TRUE(waitUntil([&] { return countTo(kTickets) == 2; }));
}

// ---- the new-ticket sheet ----

using NewTicket = SupportTest;

TEST_F(NewTicket, ShortFieldsTakeTheFocusAndSendNothing)
{
    NewSupportTicketSheetState sheet;
    inject(sheet);
    QStringList focus;
    QObject::connect(&sheet, &NewSupportTicketSheetState::focusRequested, [&](const QString& field) { focus.append(field); });
    EXPECT_EQ(sheet.subjectError(), QString()) << "no message before the first press";

    sheet.setSubject(QStringLiteral("  abc   "));
    sheet.setBody(QStringLiteral("Подробное описание"));
    blockingWait(sheet.submit());
    EXPECT_EQ(sheet.subjectError(), QStringLiteral("Введите тему: не менее 4 символов"));
    EXPECT_EQ(sheet.bodyError(), QString());

    sheet.setSubject(QStringLiteral("Код не приходит"));
    sheet.setBody(QStringLiteral(" ab "));
    EXPECT_EQ(sheet.subjectError(), QString()) << "the messages follow the text";
    blockingWait(sheet.submit());
    EXPECT_EQ(sheet.bodyError(), QStringLiteral("Опишите вопрос: не менее 4 символов"));
    EXPECT_EQ(focus, (QStringList{QStringLiteral("subject"), QStringLiteral("description")}));
    EXPECT_TRUE(api.requests().isEmpty());

    sheet.setSubject(QString(200, u'т'));
    sheet.setBody(QString(9000, u'о'));
    EXPECT_EQ(sheet.subject().size(), 160);
    EXPECT_EQ(sheet.body().size(), 8000);
}

TEST_F(NewTicket, SendReachesTheServerWithTheFieldsAndTheFileAndCloses)
{
    api.on("POST", kTickets, ScriptedResponse::json(201, R"({"id":"t9"})"));
    api.on("GET", kTickets, ScriptedResponse::json(200, R"({"results":[]})"));
    SupportScreenState screen;
    inject(screen);
    screen.start();
    ASSERT_TRUE(waitUntil([&] { return countTo(kTickets) == 1 && !screen.loadInFlight(); }));
    screen.openNewTicket();
    ASSERT_EQ(host.countOf(QStringLiteral("push")), 1);
    const RouteId sheetRoute = host.top();
    EXPECT_EQ(host.request(sheetRoute)->kind, RouteKind::Sheet);

    NewSupportTicketSheetState sheet;
    inject(sheet);
    QList<bool> closed;
    QObject::connect(&sheet, &NewSupportTicketSheetState::closeRequested, [&](bool created) { closed.append(created); });
    // Photo road with a file that has no extension: an own copy is made.
    scriptPick(QStringLiteral("photo"), userFile(QStringLiteral("screenshot"), "PNGDATA"));
    sheet.pickAttachment();
    ASSERT_TRUE(waitUntil([&] { return sheet.hasAttachment(); }));
    EXPECT_EQ(dialog.labels.last(), QStringLiteral("Изображения"));
    EXPECT_EQ(sheet.attachTooltip(), QStringLiteral("Заменить вложение"));
    sheet.setCategory(QStringLiteral("payments"));
    sheet.setSubject(QStringLiteral("  Выплата не пришла "));
    sheet.setBody(QStringLiteral("Жду с понедельника."));

    blockingWait(sheet.submit());
    ASSERT_EQ(closed, QList<bool>{true});
    EXPECT_TRUE(sheet.submitting()) << "stays set until the sheet is gone";
    const QList<RecordedRequest> posts = [&] {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : api.requestsTo(kTickets)) {
            if (request.method == "POST") {
                found.append(request);
            }
        }
        return found;
    }();
    ASSERT_EQ(posts.size(), 1);
    const RecordedRequest& post = posts.first();
    EXPECT_EQ(field(post, "subject"), QByteArray("Выплата не пришла"));
    EXPECT_EQ(field(post, "body"), QByteArray("Жду с понедельника."));
    EXPECT_EQ(field(post, "category"), QByteArray("payments"));
    const std::optional<ParsedPart> file = multipartPart(post.header("content-type"), post.body, "attachment");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, QByteArray("PNGDATA"));
    EXPECT_TRUE(file->filename().startsWith("tolvane-") && file->filename().endsWith(".jpg")) << file->filename().toStdString();
    EXPECT_TRUE(copiesLeft().isEmpty()) << copiesLeft().join(u',').toStdString();

    // The sheet's true result reloads the list normally.
    host.answer(sheetRoute, true);
    EXPECT_TRUE(waitUntil([&] { return countTo(kTickets) == 3; }));
}

TEST_F(NewTicket, FailedPostKeepsEverythingAndTellsWhy)
{
    api.on("POST", kTickets, ScriptedResponse::json(403, R"({"detail":"forbidden"})"));
    NewSupportTicketSheetState sheet;
    inject(sheet);
    const QString picked = userFile(QStringLiteral("log"), "LOG");
    sheet.setAttachment(PickedFile{picked, std::nullopt});
    sheet.setSubject(QStringLiteral("Не открывается"));
    sheet.setBody(QStringLiteral("Приложение закрывается."));
    bool closed = false;
    QObject::connect(&sheet, &NewSupportTicketSheetState::closeRequested, [&] { closed = true; });

    blockingWait(sheet.submit());
    EXPECT_FALSE(closed);
    EXPECT_FALSE(sheet.submitting());
    EXPECT_EQ(sheet.subject(), QStringLiteral("Не открывается"));
    EXPECT_EQ(sheet.body(), QStringLiteral("Приложение закрывается."));
    EXPECT_EQ(sheet.attachment()->path, picked);
    EXPECT_EQ(snackText(), QStringLiteral("Для этого действия недостаточно прав."));
    EXPECT_TRUE(copiesLeft().isEmpty()) << "the copy is removed after a failure too";
    EXPECT_TRUE(QFile::exists(picked)) << "the user's own file stays";
}

struct PickCase {
    const char* name;
    const char* choice;
    const char* file;     // created in the user's folder; nullptr: the dialog is cancelled
    qint64 size;
    bool picked;
    const char16_t* snack; // nullptr: none
};

TEST_F(NewTicket, AttachmentKindsAndSizes)
{
    const PickCase cases[] = {
        {"upperCasePdf", "file", "Договор.PDF", 100, true, nullptr},
        {"zip", "file", "logs.zip", 100, false, u"Поддерживаются JPG, PNG, WEBP, PDF и TXT до 10 МБ."},
        {"tooLarge", "file", "big.pdf", 11 * 1024 * 1024, false,
         u"Размер файла превышает допустимый предел. Для новых файлов — не более 1 ГБ."},
        {"cancelled", "file", nullptr, 0, false, nullptr},
        {"sheetDismissed", "", nullptr, 0, false, nullptr},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        NewSupportTicketSheetState sheet;
        inject(sheet);
        std::optional<QString> path;
        if (c.file) {
            path = user.filePath(QString::fromUtf8(c.file));
            QFile file(*path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(c.size));
        }
        host.snackBars()->close(host.snackBars()->token());
        scriptPick(QLatin1String(c.choice), path);
        const int opened = dialog.opened;
        sheet.pickAttachment();
        if (QLatin1String(c.choice).isEmpty()) {
            QTest::qWait(50);
            EXPECT_EQ(dialog.opened, opened) << "no dialog without a choice";
            dialog.answers.clear();
        } else {
            ASSERT_TRUE(waitUntil([&] { return dialog.opened == opened + 1; }));
            QTest::qWait(20);
        }
        EXPECT_EQ(sheet.hasAttachment(), c.picked);
        EXPECT_EQ(snackText(), c.snack ? QString::fromUtf16(c.snack) : QString());
    }
}

} // namespace
} // namespace vesk::test
