#include "shared/description/expandable_description_state.h"
#include "shared/description/publication_description_scope.h"
#include "shared/markup/markup_text_state.h"
#include "shared/services/ui_services.h"

#include "tests/support/fake_service.h"
#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace {

QPointF centreOf(QQuickItem* edit, int from, int to)
{
    QRectF first;
    QRectF last;
    QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, from));
    QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, last), Q_ARG(int, to));
    return edit->mapToScene(QPointF((first.x() + last.x()) / 2, first.center().y()));
}

TEST(QmlMarkupText, LabelledLinkTapsItsTargetHoverShowsItAndMarkupStaysText)
{
    // A server on the media host: nothing shown may make the engine fetch from it.
    test::FakeService media(test::FakeService::Options{.host = QStringLiteral("media.vesk.test")});
    ASSERT_TRUE(media.start()) << media.errorString().toStdString();

    test::QmlHarness harness(QSize(420, 200));
    ASSERT_TRUE(harness.loadText(R"(
import QtQuick
import Vesk.Ui
Item {
    property string tapped: ""
    MarkupText {
        objectName: "markup"
        x: 10; y: 10; width: 400
        formatted: true
        source: "см. [подробнее](https://vesk.ru/about) <img src=https://media.vesk.test/x.png>"
        onLinkTap: (target) => parent.tapped = target
    }
}
)")) << harness.errors().toStdString();
    QQuickItem* edit = harness.findItem(QStringLiteral("markup"));
    ASSERT_NE(edit, nullptr);
    const QString shown = edit->property("text").toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("<img src=https://media.vesk.test/x.png>"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("https://vesk.ru/about")));

    const int label = int(shown.indexOf(QStringLiteral("подробнее")));
    const QPoint point = centreOf(edit, label, label + 9).toPoint();
    QTest::mouseMove(harness.window(), point);
    ASSERT_TRUE(test::waitUntil([&] { return edit->property("hoveredLink").toString() == u"vesk-span:0"; }))
        << edit->property("hoveredLink").toString().toStdString();
    auto* markup = edit->findChild<MarkupTextState*>();
    ASSERT_NE(markup, nullptr);
    EXPECT_EQ(markup->hoverText(QStringLiteral("vesk-span:0")), QStringLiteral("https://vesk.ru/about"));
    // Hovering shows the pointing hand and, after its delay, the target.
    QObject* hover = harness.findObject(QStringLiteral("markup-link-hover"));
    ASSERT_NE(hover, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return hover->property("cursorShape").toInt() == int(Qt::PointingHandCursor); }));
    QObject* tooltip = harness.findObject(QStringLiteral("markup-link-tooltip"));
    ASSERT_NE(tooltip, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return tooltip->property("opened").toBool(); }));
    EXPECT_EQ(tooltip->property("text").toString(), QStringLiteral("https://vesk.ru/about"));

    QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_TRUE(test::waitUntil([&] { return harness.root()->property("tapped").toString() == u"https://vesk.ru/about"; }))
        << harness.root()->property("tapped").toString().toStdString();
    QTest::qWait(200);
    EXPECT_TRUE(media.requests().isEmpty());
}

TEST(QmlExpandableDescription, TextChangeWhileExpandedReportsOneCollapseAfterTheFrame)
{
    test::QmlHarness harness(QSize(420, 400));
    ASSERT_TRUE(harness.loadText(R"(
import QtQuick
import Vesk.Ui
Item {
    objectName: "card"
    property var reports: []
    PublicationDescriptionScope.onExpansion: (expanded) => reports = reports.concat([expanded])
    Column {
        width: 400
        ExpandableDescription {
            objectName: "description"
            width: 400
            maxCharacters: 20
            maxWords: 100
            text: "Длинный текст публикации, который не помещается в двадцать знаков."
        }
    }
}
)")) << harness.errors().toStdString();
    QQuickItem* item = harness.findItem(QStringLiteral("description"));
    ASSERT_NE(item, nullptr);
    auto* state = item->findChild<ExpandableDescriptionState*>();
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->expanded());
    ASSERT_TRUE(state->activate(ExpandableDescriptionState::kMoreAnchor));
    EXPECT_TRUE(state->expanded());
    EXPECT_EQ(harness.root()->property("reports").toList(), QVariantList{true});

    item->setProperty("text", QStringLiteral("Новый текст, тоже длиннее двадцати знаков."));
    EXPECT_FALSE(state->expanded());
    EXPECT_EQ(harness.root()->property("reports").toList(), QVariantList{true});
    EXPECT_TRUE(test::waitUntil([&] { return harness.root()->property("reports").toList() == QVariantList{true, false}; }));
    QTest::qWait(100);
    EXPECT_EQ(harness.root()->property("reports").toList(), (QVariantList{true, false}));

    // Collapsing by its control reports too, and the control is an accessible button.
    ASSERT_TRUE(state->activate(ExpandableDescriptionState::kMoreAnchor));
    QQuickItem* control = harness.findItem(QStringLiteral("expandable-description-control"));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isVisible());
    ASSERT_TRUE(state->activate(ExpandableDescriptionState::kCollapseAnchor));
    EXPECT_EQ(harness.root()->property("reports").toList(), (QVariantList{true, false, true, false}));
}

TEST(QmlExpandableDescription, CollapseScrollsTheEnclosingFlickableToTheDescription)
{
    test::QmlHarness harness(QSize(420, 200));
    ASSERT_TRUE(harness.loadText(R"(
import QtQuick
import Vesk.Ui
Flickable {
    objectName: "page"
    width: 420; height: 200
    contentHeight: column.height
    Column {
        id: column
        width: 400
        Item { width: 1; height: 600 }
        ExpandableDescription {
            objectName: "description"
            width: 400
            maxCharacters: 20
            maxWords: 100
            text: "Длинный текст публикации, который не помещается в двадцать знаков. ".repeat(12)
        }
        Item { width: 1; height: 600 }
    }
}
)")) << harness.errors().toStdString();
    // "After the next frame" on the window's own frames, as in the client.
    UiServices::forEngine(&harness.engine())->attachWindow(harness.window());
    auto* page = qobject_cast<QQuickItem*>(harness.root());
    QQuickItem* item = harness.findItem(QStringLiteral("description"));
    ASSERT_NE(item, nullptr);
    auto* state = item->findChild<ExpandableDescriptionState*>();
    ASSERT_NE(state, nullptr);
    const double collapsedHeight = item->height();
    ASSERT_TRUE(state->activate(ExpandableDescriptionState::kMoreAnchor));
    ASSERT_TRUE(test::waitUntil([&] { return item->height() > 3 * collapsedHeight; })) << item->height();
    ASSERT_TRUE(state->activate(ExpandableDescriptionState::kCollapseAnchor));
    // It moves over 220 ms rather than jumping.
    EXPECT_EQ(page->property("contentY").toDouble(), 0.0);
    ASSERT_TRUE(test::waitUntil([&] { return item->height() == collapsedHeight; })) << item->height();
    const double wanted = 600 - 0.16 * (200 - item->height());
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(page->property("contentY").toDouble() - wanted) < 0.5; }))
        << page->property("contentY").toDouble() << " for " << wanted;
    QTest::qWait(50);
    EXPECT_NEAR(page->property("contentY").toDouble(), wanted, 0.5);

    // Without revealOnCollapse the page stays where it is.
    page->setProperty("contentY", 0.0);
    item->setProperty("revealOnCollapse", false);
    ASSERT_TRUE(state->activate(ExpandableDescriptionState::kMoreAnchor));
    ASSERT_TRUE(state->activate(ExpandableDescriptionState::kCollapseAnchor));
    QTest::qWait(400);
    EXPECT_EQ(page->property("contentY").toDouble(), 0.0);
}

TEST(QmlSentenceCapitalizer, PreeditChangesNothingUntilCommitted)
{
    test::QmlHarness harness(QSize(420, 120));
    ASSERT_TRUE(harness.loadText(R"(
import QtQuick
import QtQuick.Controls
import Vesk.Ui
Item {
    TextField {
        id: field
        objectName: "field"
        width: 400
        focus: true
    }
    SentenceCapitalizer { target: field }
}
)")) << harness.errors().toStdString();
    auto* field = harness.findItem(QStringLiteral("field"));
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    ASSERT_TRUE(test::waitUntil([&] { return field->hasActiveFocus(); }));

    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("да. "));
    QCoreApplication::sendEvent(field, &typed);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Да. "));

    QInputMethodEvent preedit(QStringLiteral("нет"), {});
    QCoreApplication::sendEvent(field, &preedit);
    EXPECT_TRUE(field->property("inputMethodComposing").toBool());
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Да. "));

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("нет"));
    QCoreApplication::sendEvent(field, &commit);
    EXPECT_FALSE(field->property("inputMethodComposing").toBool());
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Да. Нет"));
    EXPECT_EQ(field->property("cursorPosition").toInt(), 7);
}

} // namespace
