#include "app/links/mention_collision.h"

#include "tests/support/qml_harness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vesk_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_ShellPlugin)

namespace vesk {
namespace {

// The dialog with a route stand-in that keeps what it was closed with.
const QByteArray kDialog = R"(
import QtQuick
import Vesk.App
Item {
    id: root
    width: 420; height: 300
    property var answer: "none"
    property alias title: dialog.title
    property alias message: dialog.message
    MentionCollisionDialog {
        id: dialog
        width: parent.width
        route: ({ close: function(result) { root.answer = result } })
    }
}
)";

TEST(MentionCollisionDialog, AnswersTheChosenProfileKind)
{
    const RouteRequest request = mentionCollisionDialogRoute(QStringLiteral("<b>both</b>"));
    EXPECT_EQ(request.url, mentionCollisionDialogUrl());
    struct Case {
        const char* button;
        const char* answer;
        const char* label;
    };
    const Case cases[] = {{"mention-collision-user", "user", "Пользователь"}, {"mention-collision-vesk", "vesk", "Веск"}};
    for (const Case& choice : cases) {
        SCOPED_TRACE(choice.answer);
        test::QmlHarness harness(QSize(420, 300));
        ASSERT_TRUE(harness.loadText(kDialog, request.properties)) << harness.errors().toStdString();
        QQuickItem* title = harness.findItem(QStringLiteral("mention-collision-title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->property("text").toString(), QStringLiteral("Кого открыть: @<b>both</b>?"));
        EXPECT_EQ(title->property("textFormat").toInt(), int(Qt::PlainText));
        QQuickItem* button = harness.findItem(QString::fromUtf8(choice.button));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->property("text").toString(), QString::fromUtf8(choice.label));
        ASSERT_TRUE(harness.click(button));
        EXPECT_EQ(harness.root()->property("answer").toString(), QString::fromUtf8(choice.answer));
    }
}

} // namespace
} // namespace vesk
