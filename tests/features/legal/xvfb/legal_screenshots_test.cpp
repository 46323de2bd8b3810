#include "core/json/json_parser.h"
#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/state/app_state_scope.h"
#include "features/legal/legal_document_state.h"
#include "features/legal/legal_navigation.h"
#include "features/legal/legal_reconsent_gate_state.h"
#include "shared/testing/page_shot.h"
#include "tests/core/state/state_harness.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/test_build_paths.h"
#include "tests/support/wait_until.h"

#include <QDir>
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

namespace vesk::test {
namespace {

LegalDocumentItem documentOf(const char* json)
{
    return LegalDocumentItem::fromJson(parseJson(QByteArray(json)).toObject());
}

const char* const kCatalogue[] = {
    R"({"slug":"terms-of-use","version":"4","status":"published","title":"Условия использования","summary":"Правила, на которых работает Vesk.","accepted":true})",
    R"({"slug":"personal-data-consent","version":"2","status":"published","category":"privacy","title":"Согласие на обработку персональных данных","summary":"Какие данные мы обрабатываем и зачем."})",
    R"({"slug":"community-rules","version":"1","status":"preparing","category":"community","title":"Правила сообщества","summary":"Как мы общаемся друг с другом."})",
};

const char* const kEveryBlock =
    "# Условия использования\n\nЭто **демонстрационная** редакция с `кодом` и [ссылкой](https://vesk.example/terms); "
    "[локальная ссылка](https://127.0.0.1/x) приглушена.\n\n## 1. Общие положения\n\n1) Первый пункт.\n- Пункт списка.\n"
    "> Публикуйте только то, на что у вас есть права.\n\n---\n\n| Раздел | Где прочитать |\n| --- | --- |\n"
    "| Правила сообщества | **community-rules** |\n| Политика контента | [на сайте](https://vesk.example/content) |\n\n"
    "```\nЖалоба: меню публикации → «Пожаловаться»\n```\n";

class LegalScreenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(api.start()) << api.errorString().toStdString();
    }

    // The page in a real window; the shot is kept in the artifacts folder.
    QImage shoot(const QString& file, QVariantMap properties, bool dark, const QString& name,
                 std::function<bool(QObject*)> ready = {})
    {
        const PageShot shot{.url = QUrl(QStringLiteral("qrc:/Vesk/Legal/") + file),
                            .properties = std::move(properties),
                            .state = state.state.get(),
                            .dark = dark,
                            .size = QSize(520, 900),
                            .ready = std::move(ready)};
        return shootPage(shot, vesk::test::artifactFolder(), name);
    }

    static bool documentShown(QObject* root)
    {
        auto* doc = qobject_cast<LegalDocumentState*>(root->property("documentState").value<QObject*>());
        return doc && doc->status() == u"ready";
    }

    FakeService api{FakeService::Options{.host = QStringLiteral("api.vesk.test")}};
    StateHarness state;
};

TEST_F(LegalScreenshots, CentreViewerNoticeAndReconsentInBothPalettes)
{
    QList<LegalDocumentItem> catalogue;
    for (const char* json : kCatalogue) {
        catalogue.append(documentOf(json));
    }
    JsonObject body;
    body.insert(QStringLiteral("slug"), QStringLiteral("terms-of-use"));
    body.insert(QStringLiteral("version"), QStringLiteral("4"));
    body.insert(QStringLiteral("status"), QStringLiteral("published"));
    body.insert(QStringLiteral("title"), QStringLiteral("Условия использования"));
    body.insert(QStringLiteral("effective_at"), QStringLiteral("2026-03-05T10:00:00+03:00"));
    body.insert(QStringLiteral("body"), QString::fromUtf8(kEveryBlock));
    JsonObject answer;
    answer.insert(QStringLiteral("document"), body);
    api.on("GET", QStringLiteral("/api/legal/documents/terms-of-use/"), ScriptedResponse::json(200, writeJson(JsonValue(answer))));
    api.on("GET", QStringLiteral("/api/legal/documents/community-rules/"),
           ScriptedResponse::json(200, QByteArray("{\"document\":") + kCatalogue[2] + "}"));

    LegalDocumentItem::Fields consent;
    consent.slug = QStringLiteral("personal-data-consent");
    consent.version = QStringLiteral("2");
    LegalDocumentItem::Fields terms;
    terms.slug = QStringLiteral("terms-of-use");
    terms.version = QStringLiteral("4");
    const QVariant requirement = QVariant::fromValue(LegalRequirementValue{
        LegalAcceptanceRequirement(true, {LegalDocumentItem(terms), LegalDocumentItem(consent)})});

    for (const bool dark : {false, true}) {
        EXPECT_FALSE(shoot(QStringLiteral("LegalCenterScreen.qml"),
                           {{QStringLiteral("slugs"), QStringList()}, {QStringLiteral("documents"), legalDocumentsValue(catalogue)}},
                           dark, QStringLiteral("legal-centre"))
                         .isNull());
        EXPECT_FALSE(shoot(QStringLiteral("LegalDocumentScreen.qml"),
                           {{QStringLiteral("slug"), QStringLiteral("terms-of-use")}, {QStringLiteral("version"), QString()},
                            {QStringLiteral("title"), QStringLiteral("Условия использования")}},
                           dark, QStringLiteral("legal-viewer"), documentShown)
                         .isNull());
        EXPECT_FALSE(shoot(QStringLiteral("LegalDocumentScreen.qml"),
                           {{QStringLiteral("slug"), QStringLiteral("community-rules")}, {QStringLiteral("version"), QString()},
                            {QStringLiteral("title"), QStringLiteral("Правила сообщества")}},
                           dark, QStringLiteral("legal-preparation"), documentShown)
                         .isNull());
        EXPECT_FALSE(shoot(QStringLiteral("LegalReconsentScreen.qml"), {{QStringLiteral("requirement"), requirement}}, dark,
                           QStringLiteral("legal-reconsent"))
                         .isNull());
    }
}

} // namespace
} // namespace vesk::test
