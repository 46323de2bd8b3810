#include "core/legal/legal_loaders.h"
#include "core/state/app_state_scope.h"
#include "features/legal/legal_center_state.h"
#include "features/legal/legal_document_state.h"
#include "features/legal/legal_documents_link_state.h"
#include "features/legal/legal_inline_text_state.h"
#include "features/legal/legal_markdown_body_state.h"
#include "features/legal/legal_navigation.h"
#include "core/json/json_parser.h"
#include "core/json/json_value.h"
#include "shared/snack/app_snack_bars.h"
#include "shared/testing/fake_ui_host.h"
#include "tests/core/state/state_harness.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

const QString kDocuments = QStringLiteral("/api/legal/documents/");

LegalDocumentItem documentOf(const char* json)
{
    return LegalDocumentItem::fromJson(parseJson(QByteArray(json)).toObject());
}

class LegalScreens : public ::testing::Test {
protected:
    void SetUp() override { VESK_REQUIRE_ISOLATED_NETWORK(); }

    void startService() { ASSERT_TRUE(api.start()) << api.errorString().toStdString(); }

    bool show(const QString& file, const QVariantMap& properties)
    {
        AppStateScope::install(qml.engine(), state.state.get());
        const bool loaded = qml.load(QUrl(QStringLiteral("qrc:/Vesk/Legal/") + file), properties);
        EXPECT_TRUE(loaded) << qml.errors().toStdString();
        return loaded;
    }

    template <typename T>
    T* stateOf(const char* property) const
    {
        return qobject_cast<T*>(qml.root()->property(property).value<QObject*>());
    }

    [[nodiscard]] bool visible(const QString& name) const
    {
        QQuickItem* item = qml.findItem(name);
        return item && item->isVisible();
    }

    [[nodiscard]] bool waitStatus(LegalCenterState* center, const char* status) const
    {
        return waitUntil([&] { return center->status() == QLatin1String(status); });
    }

    // A drag down from the list's top, past the refresh distance.
    void pullToRefresh()
    {
        QQuickItem* list = qml.findItem(QStringLiteral("legal-center-list"));
        ASSERT_NE(list, nullptr);
        const QPoint top = list->mapToScene(QPointF(list->width() / 2, 40)).toPoint();
        QTest::mousePress(qml.window(), Qt::LeftButton, {}, top);
        for (int step = 1; step <= 20; ++step) {
            QTest::mouseMove(qml.window(), top + QPoint(0, step * 15), 10);
        }
        QTest::mouseRelease(qml.window(), Qt::LeftButton, {}, top + QPoint(0, 300), 10);
        QTest::qWait(50);
    }

    FakeService api{FakeService::Options{.host = QStringLiteral("api.vesk.test")}};
    StateHarness state;
    QmlHarness qml{QSize(480, 800)};
};

TEST_F(LegalScreens, CentreWithoutTheWantedSlugShowsThePreparationState)
{
    startService();
    api.on("GET", kDocuments,
           ScriptedResponse::json(200, R"({"documents":[{"slug":"terms-of-use","version":"1","status":"published"}]})"));
    ASSERT_TRUE(show(QStringLiteral("LegalCenterScreen.qml"), {{QStringLiteral("slugs"), QStringList{QStringLiteral("public-data-consent")}}}));
    auto* center = stateOf<LegalCenterState>("centerState");
    ASSERT_NE(center, nullptr);
    ASSERT_TRUE(waitStatus(center, "empty"));
    EXPECT_TRUE(waitUntil([&] { return visible(QStringLiteral("legal-center-empty")); }));
    EXPECT_EQ(api.requestsTo(kDocuments).size(), 1);
}

TEST_F(LegalScreens, CentreGroupsByCategoryInFirstSeenOrder)
{
    startService();
    api.on("GET", kDocuments, ScriptedResponse::json(200, R"({"documents":[
        {"slug":"terms-of-use","version":"3","status":"published","category":"account","summary":""},
        {"slug":"privacy-policy","version":"2","status":"published","category":"privacy","summary":"Данные"},
        {"slug":"odd","version":"1","category":"something-else","title":"Странный","accepted":true},
        {"slug":"cookie-and-tracking-policy","version":"1","status":"published","category":"account"}]})"));
    ASSERT_TRUE(show(QStringLiteral("LegalCenterScreen.qml"), {{QStringLiteral("slugs"), QStringList()}}));
    auto* center = stateOf<LegalCenterState>("centerState");
    ASSERT_TRUE(waitStatus(center, "ready"));
    const QVariantList sections = center->sections();
    ASSERT_EQ(sections.size(), 3);
    QStringList headings;
    for (const QVariant& section : sections) {
        headings.append(section.toMap().value(QStringLiteral("heading")).toString());
    }
    EXPECT_EQ(headings, (QStringList{QStringLiteral("Аккаунт и сервис"), QStringLiteral("Данные и конфиденциальность"),
                                     QStringLiteral("Аккаунт и сервис")}));
    const QVariantList account = sections[0].toMap().value(QStringLiteral("tiles")).toList();
    ASSERT_EQ(account.size(), 2);
    // An empty summary: the subtitle opens with an empty line.
    EXPECT_EQ(account[0].toMap().value(QStringLiteral("subtitle")).toString(), QStringLiteral("\nРедакция 3"));
    const QVariantMap odd = sections[2].toMap().value(QStringLiteral("tiles")).toList().value(0).toMap();
    EXPECT_EQ(odd.value(QStringLiteral("subtitle")).toString(), QStringLiteral("\nУтверждённая редакция готовится"));
    EXPECT_EQ(odd.value(QStringLiteral("trailingIcon")).toString(), QStringLiteral("verified"));
    EXPECT_TRUE(waitUntil([&] { return visible(QStringLiteral("legal-document-tile-odd")); }));
    EXPECT_TRUE(visible(QStringLiteral("legal-center-section-2")));

    // A tap opens the viewer as a page for that document.
    FakeUiHost host;
    center->setUiHost(&host);
    ASSERT_TRUE(qml.click(QStringLiteral("legal-document-tile-terms-of-use")));
    ASSERT_TRUE(waitUntil([&] { return host.countOf(QStringLiteral("push")) == 1; }));
    const RouteRequest& pushed = host.calls().first().request;
    EXPECT_EQ(pushed.url, QUrl(QStringLiteral("qrc:/Vesk/Legal/LegalDocumentScreen.qml")));
    EXPECT_EQ(pushed.properties.value(QStringLiteral("slug")).toString(), QStringLiteral("terms-of-use"));
    EXPECT_EQ(pushed.properties.value(QStringLiteral("version")).toString(), QStringLiteral("3"));
    EXPECT_EQ(pushed.properties.value(QStringLiteral("title")).toString(), QStringLiteral("Документ"));

    // Pull-to-refresh loads the list again.
    pullToRefresh();
    EXPECT_TRUE(waitUntil([&] { return api.requestsTo(kDocuments).size() == 2; }));
    EXPECT_TRUE(waitStatus(center, "ready"));
}

TEST_F(LegalScreens, CentreHandedDocumentsNeverFetches)
{
    // The service is not even running.
    const QVariant documents = legalDocumentsValue(
        {documentOf(R"({"slug":"terms-of-use","version":"2","status":"published","title":"Условия"})")});
    ASSERT_TRUE(show(QStringLiteral("LegalCenterScreen.qml"),
                     {{QStringLiteral("slugs"), QStringList()}, {QStringLiteral("documents"), documents}}));
    auto* center = stateOf<LegalCenterState>("centerState");
    ASSERT_EQ(center->status(), QStringLiteral("ready"));
    EXPECT_TRUE(waitUntil([&] { return visible(QStringLiteral("legal-document-tile-terms-of-use")); }));
    pullToRefresh();
    center->reload();
    EXPECT_EQ(center->status(), QStringLiteral("ready"));
    EXPECT_EQ(center->sections().size(), 1);
}

TEST_F(LegalScreens, CentreFailureOffersARetry)
{
    startService();
    api.enqueue("GET", kDocuments, ScriptedResponse::json(400, R"({"detail":"nope"})"));
    api.on("GET", kDocuments, ScriptedResponse::json(200, R"({"documents":[{"slug":"a","version":"1"}]})"));
    ASSERT_TRUE(show(QStringLiteral("LegalCenterScreen.qml"), {{QStringLiteral("slugs"), QStringList()}}));
    auto* center = stateOf<LegalCenterState>("centerState");
    ASSERT_TRUE(waitStatus(center, "failed"));
    ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("legal-center-failure-action")); }));
    ASSERT_TRUE(qml.click(QStringLiteral("legal-center-failure-action")));
    EXPECT_TRUE(waitStatus(center, "ready"));
    EXPECT_EQ(api.requestsTo(kDocuments).size(), 2);
}

TEST_F(LegalScreens, ViewerRefusesAnotherEditionAndRetries)
{
    startService();
    const QString path = QStringLiteral("/api/legal/documents/terms-of-use/");
    api.on("GET", path, ScriptedResponse::json(200, R"({"document":{"slug":"terms-of-use","version":"4","status":"published"}})"));
    ASSERT_TRUE(show(QStringLiteral("LegalDocumentScreen.qml"),
                     {{QStringLiteral("slug"), QStringLiteral("terms-of-use")},
                      {QStringLiteral("version"), QStringLiteral("3")},
                      {QStringLiteral("title"), QStringLiteral("Условия")}}));
    auto* doc = stateOf<LegalDocumentState>("documentState");
    ASSERT_TRUE(waitUntil([&] { return doc->status() == u"failed"; }));
    EXPECT_TRUE(waitUntil([&] { return visible(QStringLiteral("legal-document-failure")); }));
    ASSERT_TRUE(qml.click(QStringLiteral("legal-document-retry")));
    EXPECT_TRUE(waitUntil([&] { return api.requestsTo(path).size() == 2 && doc->status() == u"failed"; }));
}

struct StatusCase {
    const char* document;
    const char* line;
    bool published;
};

TEST_F(LegalScreens, ViewerStatusLineByEdition)
{
    startService();
    const StatusCase cases[] = {
        {R"({"slug":"terms-of-use","version":"4","status":"published","body":"# Тело"})", "Редакция 4", true},
        {R"({"slug":"terms-of-use","version":"4","status":"archived","effective_at":"2026-03-05T12:00:00+03:00"})",
         "Редакция 4 · действует с 05.03.2026", true},
        {R"({"slug":"terms-of-use","version":"4"})", "Проект структуры · не является утверждённой редакцией", false},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.document);
        api.on("GET", QStringLiteral("/api/legal/documents/terms-of-use/"),
               ScriptedResponse::json(200, QByteArray(R"({"document":)") + c.document + "}"));
        ASSERT_TRUE(show(QStringLiteral("LegalDocumentScreen.qml"),
                         {{QStringLiteral("slug"), QStringLiteral("terms-of-use")},
                          {QStringLiteral("version"), QString()},
                          {QStringLiteral("title"), QStringLiteral("Условия")}}));
        auto* doc = stateOf<LegalDocumentState>("documentState");
        ASSERT_TRUE(waitUntil([&] { return doc->status() == u"ready"; }));
        QQuickItem* status = qml.findItem(QStringLiteral("legal-document-status"));
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->property("text").toString(), QString::fromUtf8(c.line));
        EXPECT_TRUE(waitUntil([&] { return visible(QStringLiteral("legal-document-draft")) == !c.published; }));
    }
}

TEST_F(LegalScreens, ADisabledDocumentsLinkCannotBePressed)
{
    for (const bool enabled : {false, true}) {
        ASSERT_TRUE(qml.loadText(QByteArrayLiteral("import QtQuick\nimport Vesk.Legal\n"
                                                   "LegalDocumentsLink { label: \"Условия и правила\"; slugs: [\"terms-of-use\"] }"),
                                 {{QStringLiteral("enabled"), enabled}}))
            << qml.errors().toStdString();
        FakeUiHost host;
        auto* link = stateOf<LegalDocumentsLinkState>("linkState");
        ASSERT_NE(link, nullptr);
        link->setUiHost(&host);
        qml.click(QStringLiteral("legal-documents-link"));
        QTest::qWait(20);
        EXPECT_EQ(host.countOf(QStringLiteral("push")), enabled ? 1 : 0);
        if (enabled) {
            ASSERT_EQ(host.calls().size(), 1);
            EXPECT_EQ(host.calls().first().request.properties.value(QStringLiteral("slugs")).toStringList(),
                      QStringList{QStringLiteral("terms-of-use")});
        }
    }
}

// A screen reader hears a documents link by its label and a centre tile by
// its document's title.
TEST_F(LegalScreens, LinksAndTilesAreNamedForScreenReaders)
{
    struct Case {
        const char* view;
        const char* item;
        const char* name;
    };
    const Case cases[] = {
        {"LegalDocumentsLink { label: \"Условия и правила\"; slugs: [\"terms-of-use\"] }", "legal-documents-link",
         "Условия и правила"},
        {"LegalDocumentTile { width: 400; document: ({slug: \"privacy-policy\", title: \"Политика конфиденциальности\","
         " subtitle: \"Редакция 2\", published: true, accepted: false, badgeIcon: \"gavel\", trailingIcon: \"chevron_right\"}) }",
         "legal-document-tile-privacy-policy", "Политика конфиденциальности"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(qml.loadText(QByteArray("import QtQuick\nimport Vesk.Legal\n") + c.view)) << qml.errors().toStdString();
        QQuickItem* item = qml.findItem(QString::fromLatin1(c.item));
        ASSERT_NE(item, nullptr);
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(a11y, nullptr);
        EXPECT_EQ(a11y->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_FALSE(a11y->state().disabled);
    }
}

const char* const kEveryBlock =
    "# Условия\n\nАбзац с **жирным**, `кодом` и [ссылкой](https://vesk.example/terms).\n"
    "1) Первый пункт\n- Пункт списка\n> Цитата\n\n---\n\n| Раздел | Где |\n|---|---|\n| Правила | [тут](https://127.0.0.1/x) |\n"
    "```\nкод как есть\n```\n";

TEST_F(LegalScreens, BodyDrawsEveryBlockKindAndOpensOnlySafeLinks)
{
    ASSERT_TRUE(qml.loadText(QByteArrayLiteral("import QtQuick\nimport Vesk.Legal\nLegalMarkdownBody { width: 440 }"),
                             {{QStringLiteral("markdown"), QString::fromUtf8(kEveryBlock)}}))
        << qml.errors().toStdString();
    auto* body = stateOf<LegalMarkdownBodyState>("bodyState");
    ASSERT_NE(body, nullptr);
    const char* kinds[] = {"heading", "paragraph", "listItem", "listItem", "quote", "rule", "table", "code"};
    ASSERT_EQ(body->blockCount(), int(std::size(kinds)));
    for (int i = 0; i < body->blockCount(); ++i) {
        EXPECT_NE(qml.findItem(QStringLiteral("legal-block-%1-%2").arg(i).arg(QLatin1String(kinds[i]))), nullptr) << i;
    }
    QQuickItem* marker = qml.findItem(QStringLiteral("legal-list-marker"));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->property("text").toString(), QStringLiteral("1."));
    // Only the public https link is an anchor; the loopback one is inert.
    QStringList targets;
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        for (auto* inline_ : item->findChildren<LegalInlineTextState*>(Qt::FindDirectChildrenOnly)) {
            targets += inline_->linkTargets();
            EXPECT_FALSE(inline_->activate(QStringLiteral("legal-link:99")));
        }
        for (QQuickItem* child : item->childItems()) {
            collect(child);
        }
    };
    collect(qml.window()->contentItem());
    EXPECT_EQ(targets, QStringList{QStringLiteral("https://vesk.example/terms")});

    FakeUiHost host;
    QStringList opened;
    body->setUiHost(&host);
    body->setLinkLauncher(TolvaneLinkLauncher([&](const QUrl& url) { opened.append(url.toString()); return false; }, {}));
    body->open(QStringLiteral("https://127.0.0.1/x"));
    body->open(QStringLiteral("http://vesk.example/"));
    QTest::qWait(20);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(host.snackBars()->showing());
    body->open(QStringLiteral("https://vesk.example/terms"));
    ASSERT_TRUE(waitUntil([&] { return host.snackBars()->showing(); }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://vesk.example/terms")});
    EXPECT_EQ(host.snackBars()->text(), QStringLiteral("Не удалось открыть безопасную ссылку."));
}

TEST_F(LegalScreens, HostileBodiesRenderWithoutACrash)
{
    const QString wide = QStringLiteral("|") + QStringLiteral("h|").repeated(10'000) + u'\n' + QStringLiteral("|")
        + QStringLiteral("---|").repeated(10'000);
    const QString bodies[] = {
        QString(5'000, u'>') + QStringLiteral(" глубоко"),
        wide,
        QString(1'000'000, u'|'),
        QStringLiteral("[ссылка](https://vesk.example/\x01\x7f\u202e) ") + QString(100'000, u'['),
    };
    for (const QString& markdown : bodies) {
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(qml.loadText(QByteArrayLiteral("import QtQuick\nimport Vesk.Legal\nLegalMarkdownBody { width: 440 }"),
                                 {{QStringLiteral("markdown"), markdown}}))
            << qml.errors().toStdString();
        EXPECT_EQ(stateOf<LegalMarkdownBodyState>("bodyState")->blockCount(), 1);
        // Thousands of columns are shown as the text of the rows.
        EXPECT_EQ(qml.findItem(QStringLiteral("legal-table")), nullptr);
        (void)qml.grab();
        std::printf("hostile body of %lld characters: %lld ms\n", qlonglong(markdown.size()), qlonglong(timer.elapsed()));
        std::fflush(stdout);
    }
}

} // namespace
} // namespace vesk::test
