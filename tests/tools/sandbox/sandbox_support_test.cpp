#include "tests/tools/sandbox/sandbox_fixture.h"

#include "core/state/app_state.h"
#include "features/support/new_support_ticket_sheet_state.h"
#include "features/support/support_screen_state.h"
#include "features/support/support_ticket_screen_state.h"
#include "shared/testing/fake_ui_host.h"
#include "tests/support/wait_until.h"

#include <QTemporaryDir>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

// The support screens over the signed-in client: the seeded tickets, a new
// ticket with a file, and a reply in its conversation.
TEST_F(SandboxTest, SupportTicketsRoundTrip)
{
    startSandbox();
    startClient();
    ASSERT_TRUE(waitHome(RootHome::EmailAuth));
    ASSERT_TRUE(signInByCode(u"anna@vesk.sandbox.test"_s)) << state().authMessage().toStdString();
    ASSERT_TRUE(waitHome(RootHome::Shell));
    FakeUiHost host;

    SupportScreenState list;
    list.services().setAppState(&state());
    list.services().setUiHost(&host);
    list.start();
    ASSERT_TRUE(waitUntil([&] { return !list.loading() && list.tickets().size() == 3; }))
        << list.error().toStdString() << requestLog().toStdString();
    EXPECT_EQ(list.ticketCards()[0].toMap().value(u"statusText"_s).toString(), u"Поддержка ждёт вашего ответа"_s);
    EXPECT_TRUE(list.ticketCards()[0].toMap().value(u"badgeShown"_s).toBool());

    QTemporaryDir files;
    const QString log = files.filePath(u"журнал.txt"_s);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("log") == 3);
    file.close();
    NewSupportTicketSheetState sheet;
    sheet.services().setAppState(&state());
    sheet.services().setUiHost(&host);
    sheet.setSubject(u"Не загружается видео"_s);
    sheet.setBody(u"Клип зависает на 90 %."_s);
    sheet.setAttachment(PickedFile{log, std::nullopt});
    bool created = false;
    QObject::connect(&sheet, &NewSupportTicketSheetState::closeRequested, [&](bool result) { created = result; });
    sheet.send();
    ASSERT_TRUE(waitUntil([&] { return created; })) << requestLog().toStdString();

    list.refresh();
    ASSERT_TRUE(waitUntil([&] { return !list.loadInFlight() && list.tickets().size() == 4; }));
    const QString id = list.ticketCards()[0].toMap().value(u"id"_s).toString();

    SupportTicketScreenState conversation;
    conversation.services().setAppState(&state());
    conversation.services().setUiHost(&host);
    conversation.setTicketId(id);
    conversation.start();
    ASSERT_TRUE(waitUntil([&] { return !conversation.loading(); }));
    ASSERT_EQ(conversation.error(), QString());
    ASSERT_EQ(conversation.messages().size(), 1);
    EXPECT_EQ(conversation.messages()[0].toMap().value(u"attachmentName"_s).toString(), u"журнал.txt"_s);
    conversation.setReply(u"Повторил на другом устройстве — то же самое."_s);
    conversation.send();
    ASSERT_TRUE(waitUntil([&] { return conversation.messages().size() == 2; }));
    EXPECT_EQ(conversation.reply(), QString());
}

} // namespace
} // namespace vesk::test
