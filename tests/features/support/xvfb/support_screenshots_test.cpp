#include "core/state/app_state_scope.h"
#include "features/support/new_support_ticket_sheet_state.h"
#include "features/support/support_screen_state.h"
#include "features/support/support_ticket_screen_state.h"
#include "shared/testing/page_shot.h"
#include "tests/core/state/state_harness.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_LegalPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_SupportPlugin)

namespace vesk::test {
namespace {

const QString kTickets = QStringLiteral("/api/support/tickets/");

class SupportScreenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(api.start()) << api.errorString().toStdString();
        state.signIn(QStringLiteral("tok"));
    }

    // The page in a real window; the shot is kept in the artifacts folder.
    QImage shoot(const QString& file, const QVariantMap& properties, bool dark, const QString& name,
                 const std::function<bool(QObject*)>& ready)
    {
        const PageShot shot{.url = QUrl(QStringLiteral("qrc:/Vesk/Support/") + file),
                            .properties = properties,
                            .state = state.state.get(),
                            .dark = dark,
                            .size = QSize(520, 900),
                            .ready = ready};
        return shootPage(shot, vesk::test::artifactFolder(), name);
    }

    static bool listSettled(QObject* root)
    {
        auto* list = qobject_cast<SupportScreenState*>(root->property("supportState").value<QObject*>());
        return list && !list->loading() && !list->loadInFlight();
    }

    FakeService api{FakeService::Options{.host = QStringLiteral("api.vesk.test")}};
    StateHarness state;
};

TEST_F(SupportScreenshots, ListSheetAndConversationInBothPalettes)
{
    QTemporaryDir files;
    const QString attachment = files.filePath(QStringLiteral("Скриншот ошибки.png"));
    QFile file(attachment);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("png") == 3);
    file.close();
    api.on("GET", QStringLiteral("/api/support/tickets/st-1/"), ScriptedResponse::json(200, R"({"ticket":{
        "id":"st-1","subject":"Не приходит код подтверждения","status":"waiting_user","unread":1,"messages":[
        {"is_support":false,"body":"Здравствуйте! Код для входа не приходит уже час."},
        {"is_support":true,"body":"Здравствуйте! Проверьте, пожалуйста, фильтры почты по инструкции.",
         "attachment":{"name":"Инструкция.pdf","url":"https://media.example.com/guide.pdf"}},
        {"is_support":false,"body":"Нашёл в «Рассылках», спасибо!"}]}})"));

    for (const bool dark : {false, true}) {
        api.enqueue("GET", kTickets, ScriptedResponse::json(200, R"({"results":[]})"));
        EXPECT_FALSE(shoot(QStringLiteral("SupportScreen.qml"), {}, dark, QStringLiteral("support-empty"), listSettled).isNull());
        api.enqueue("GET", kTickets, ScriptedResponse::json(200, R"({"results":[
            {"id":"st-1","subject":"Не приходит код подтверждения","status":"waiting_user","unread":1},
            {"id":"st-2","subject":"Как подключить выплаты для веска?","status":"waiting_support","unread":0},
            {"id":"st-3","subject":"Решено: доступ к аккаунту восстановлен","status":"resolved","unread":0},
            {"id":"st-4","subject":"Жалоба на комментарий","status":"closed","unread":0},
            {"id":"st-5","subject":"Новое обращение без статуса","status":"open","unread":12}]})"));
        EXPECT_FALSE(shoot(QStringLiteral("SupportScreen.qml"), {}, dark, QStringLiteral("support-tickets"), listSettled).isNull());
        api.enqueue("GET", kTickets, ScriptedResponse::json(500, "{}"));
        EXPECT_FALSE(shoot(QStringLiteral("SupportScreen.qml"), {}, dark, QStringLiteral("support-error"), listSettled).isNull());

        EXPECT_FALSE(shoot(QStringLiteral("NewSupportTicketSheet.qml"), {}, dark, QStringLiteral("support-new-ticket"),
                           [&](QObject* root) {
                               auto* sheet = qobject_cast<NewSupportTicketSheetState*>(
                                   root->property("sheetState").value<QObject*>());
                               if (sheet && !sheet->hasAttachment()) {
                                   sheet->setCategory(QStringLiteral("account"));
                                   sheet->setSubject(QStringLiteral("Не приходит код"));
                                   sheet->setBody(QStringLiteral("Ок"));
                                   sheet->setAttachment(PickedFile{attachment, std::nullopt});
                                   sheet->send(); // too short: the messages show
                               }
                               return sheet && sheet->attempted();
                           })
                         .isNull());

        EXPECT_FALSE(shoot(QStringLiteral("SupportTicketScreen.qml"), {{QStringLiteral("ticketId"), QStringLiteral("st-1")}},
                           dark, QStringLiteral("support-conversation"),
                           [](QObject* root) {
                               auto* ticket = qobject_cast<SupportTicketScreenState*>(
                                   root->property("ticketState").value<QObject*>());
                               return ticket && !ticket->loading() && ticket->messages().size() == 3;
                           })
                         .isNull());
    }
}

} // namespace
} // namespace vesk::test
