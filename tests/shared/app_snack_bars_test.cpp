#include "shared/snack/app_snack_bars.h"

#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <type_traits>

#include <stdexcept>

namespace vesk {
namespace {

const QString kFallback = QStringLiteral("Не удалось выполнить действие. Попробуйте ещё раз.");

class AppSnackBarsTest : public ::testing::Test {
protected:
    AppSnackBarsTest() : timers(clock)
    {
        bars.setTimerSource(&timers);
        // A stand-in for the application's user-facing wording.
        bars.setErrorWording([](const QString& text) {
            if (text.contains(u'\n') || text.contains(QStringLiteral("://")) || text.size() > 220) {
                return kFallback;
            }
            return text == u"stale_auth_context" ? QStringLiteral("Сессия обновилась. Повторите действие.")
                                                 : text.trimmed();
        });
    }

    void advanceMillis(qint64 ms) { clock.advance(ms * 1000); }

    FakeClock clock;
    FakeTimerSource timers;
    AppSnackBars bars;
};

TEST_F(AppSnackBarsTest, ABarGoesAfterOneSecond)
{
    const SnackBarController controller = bars.showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Сохранено")});
    EXPECT_TRUE(bars.showing());
    EXPECT_TRUE(controller.isShowing());
    EXPECT_EQ(bars.text(), QStringLiteral("Сохранено"));
    advanceMillis(999);
    EXPECT_TRUE(bars.showing());
    advanceMillis(1);
    EXPECT_FALSE(bars.showing());
    EXPECT_FALSE(controller.isShowing());
    EXPECT_TRUE(bars.text().isEmpty());
}

TEST_F(AppSnackBarsTest, ANewBarReplacesTheShownOneAndTheOldTimerLeavesItAlone)
{
    const SnackBarController first = bars.showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Первое")});
    advanceMillis(600);
    const SnackBarController second = bars.showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Второе")});
    EXPECT_FALSE(first.isShowing());
    EXPECT_EQ(bars.text(), QStringLiteral("Второе"));
    // When the first bar's second would have ended.
    advanceMillis(400);
    EXPECT_TRUE(second.isShowing());
    // A late close of the first finds another token.
    first.close();
    EXPECT_TRUE(second.isShowing());
    advanceMillis(600);
    EXPECT_FALSE(bars.showing());
}

TEST_F(AppSnackBarsTest, APointerOverTheBarDismissesIt)
{
    QSignalSpy changed(&bars, &AppSnackBars::changed);
    bars.showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Скопировано")});
    bars.pointerDismiss();
    EXPECT_FALSE(bars.showing());
    EXPECT_EQ(changed.count(), 2);
    bars.pointerDismiss(); // nothing shown: nothing happens
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST_F(AppSnackBarsTest, ErrorTextsGoThroughTheUserFacingWordingAndInformationTextsDoNot)
{
    struct Row {
        const char* text;
        SnackBarKind kind;
        QString shown;
    };
    const QString longText = QString(221, QChar(u'а'));
    const Row rows[] = {
        {"Ссылка скопирована: https://vesk.example/p/1", SnackBarKind::Information,
         QStringLiteral("Ссылка скопирована: https://vesk.example/p/1")},
        {"Файл сохранён в /home/u/Загрузки/Vesk/a.mp4", SnackBarKind::Information,
         QStringLiteral("Файл сохранён в /home/u/Загрузки/Vesk/a.mp4")},
        {"  Сохранено  ", SnackBarKind::Information, QStringLiteral("Сохранено")},
        {"Ссылка скопирована: https://vesk.example/p/1", SnackBarKind::Error, kFallback},
        {"Строка\nещё строка", SnackBarKind::Error, kFallback},
        {"stale_auth_context", SnackBarKind::Error, QStringLiteral("Сессия обновилась. Повторите действие.")},
        {"  Не получилось отправить  ", SnackBarKind::Error, QStringLiteral("Не получилось отправить")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        bars.showAppSnackBar({.kind = row.kind, .text = QString::fromUtf8(row.text)});
        EXPECT_EQ(bars.text(), row.shown);
        EXPECT_EQ(bars.kind(), row.kind);
    }
    bars.showAppSnackBar({.kind = SnackBarKind::Error, .text = longText});
    EXPECT_EQ(bars.text(), kFallback);
    bars.showAppSnackBar({.kind = SnackBarKind::Information, .text = longText});
    EXPECT_EQ(bars.text(), longText);
}

TEST_F(AppSnackBarsTest, TheActionRunsItsHandlerAndThenCloses)
{
    int pressed = 0;
    bars.showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Удалено"), .actionLabel = QStringLiteral("Отменить"),
                          .onAction = [&] {
                              EXPECT_TRUE(bars.showing()); // still shown while it runs
                              ++pressed;
                          }});
    EXPECT_EQ(bars.actionLabel(), QStringLiteral("Отменить"));
    bars.pressAction();
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(bars.showing());
}

TEST_F(AppSnackBarsTest, AnActionThatThrowsStillClosesAndTheErrorGoesOn)
{
    bars.showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Удалено"), .actionLabel = QStringLiteral("Отменить"),
                          .onAction = [] { throw std::runtime_error("undo failed"); }});
    EXPECT_THROW(bars.pressAction(), std::runtime_error);
    EXPECT_FALSE(bars.showing());
    bars.showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Удалено"), .actionLabel = QStringLiteral("Отменить"),
                          .onAction = [] { throw std::runtime_error("undo failed"); }});
    bars.actionPressed(); // QML's entry logs instead
    EXPECT_FALSE(bars.showing());
}

TEST_F(AppSnackBarsTest, AnActionThatShowsANewBarKeepsTheNewOne)
{
    bars.showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Удалено"), .actionLabel = QStringLiteral("Отменить"),
                          .onAction = [&] { bars.showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Восстановлено")}); }});
    bars.pressAction();
    EXPECT_TRUE(bars.showing());
    EXPECT_EQ(bars.text(), QStringLiteral("Восстановлено"));
    EXPECT_TRUE(bars.actionLabel().isEmpty());
}

TEST_F(AppSnackBarsTest, QmlShowTakesTheKindAsANumber)
{
    bars.show(QStringLiteral("a\nb"), static_cast<int>(SnackBarKind::Error));
    EXPECT_EQ(bars.text(), kFallback);
    bars.show(QStringLiteral("a\nb"), static_cast<int>(SnackBarKind::Information));
    EXPECT_EQ(bars.text(), QStringLiteral("a\nb"));
}

// Errors are worded and information is not: a caller that forgot which one
// it shows must not compile (C++) or run (QML).
static_assert(!std::is_default_constructible_v<SnackBarRequest>);

TEST(AppSnackBars, QmlMustNameTheKindToo)
{
    const QMetaObject& meta = AppSnackBars::staticMetaObject;
    EXPECT_EQ(meta.indexOfMethod("show(QString)"), -1);
    EXPECT_NE(meta.indexOfMethod("show(QString,int)"), -1);
}

TEST(AppSnackBars, WithoutAnInstalledWordingAnErrorShowsTheGenericSentence)
{
    AppSnackBars bars;
    bars.showAppSnackBar({.kind = SnackBarKind::Error, .text = QStringLiteral("SocketException: /tmp/x")});
    EXPECT_EQ(bars.text(), kFallback);
    bars.showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Готово")});
    EXPECT_EQ(bars.text(), QStringLiteral("Готово"));
}

TEST(AppSnackBars, WithoutATimerSourceItUsesTheEventLoopsOwn)
{
    AppSnackBars bars;
    bars.showAppSnackBar({.kind = SnackBarKind::Information, .text = QStringLiteral("Готово")});
    EXPECT_TRUE(bars.showing());
    QSignalSpy changed(&bars, &AppSnackBars::changed);
    EXPECT_TRUE(changed.wait(3000));
    EXPECT_FALSE(bars.showing());
}

} // namespace
} // namespace vesk
