#include "shared/guard/editor_exit_guard.h"
#include "shared/guard/form_routes.h"
#include "shared/snack/app_snack_bars.h"
#include "shared/testing/fake_ui_host.h"

#include "core/util/async/async_runtime.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/manual_frame_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace vesk {
namespace {

RouteRequest editorPage()
{
    RouteRequest request;
    request.url = QUrl(QStringLiteral("qrc:/test/Editor.qml"));
    request.name = QStringLiteral("editor");
    return request;
}

class EditorExitGuardTest : public ::testing::Test {
protected:
    EditorExitGuardTest()
    {
        RouteRequest home;
        home.name = QStringLiteral("home");
        host.push(home);
        editor = host.push(editorPage());
    }

    std::unique_ptr<EditorExitGuard> makeGuard(EditorExitGuard::Options options)
    {
        return std::make_unique<EditorExitGuard>(host, editor, frames, runtime, std::move(options));
    }

    // The exit dialog that is open, if any.
    [[nodiscard]] RouteId openDialog() const
    {
        for (const RouteId id : host.openRoutes()) {
            if (host.request(id)->name == u"editor-exit") {
                return id;
            }
        }
        return 0;
    }

    AsyncRuntime runtime;
    ManualFrameClock frames;
    FakeUiHost host;
    RouteId editor = 0;
};

TEST_F(EditorExitGuardTest, ACleanIdleEditorIsLeftWithoutADialog)
{
    const auto guard = makeGuard({.message = QStringLiteral("Сохранить?")});
    EXPECT_TRUE(guard->popAllowed());
    EXPECT_TRUE(host.maybePop());
    EXPECT_EQ(openDialog(), 0u);
    EXPECT_FALSE(host.isOpen(editor));
}

TEST_F(EditorExitGuardTest, BackDuringASendShowsTheWaitingHintAndStays)
{
    const auto guard = makeGuard({.message = QStringLiteral("Сохранить?")});
    guard->setBusy(true);
    EXPECT_FALSE(host.maybePop());
    EXPECT_TRUE(host.isOpen(editor));
    EXPECT_EQ(openDialog(), 0u);
    EXPECT_EQ(host.snackBars()->text(), EditorExitGuard::busyHint());
    EXPECT_EQ(host.snackBars()->text(),
              QStringLiteral("Дождитесь завершения отправки. Результат появится здесь."));
}

TEST_F(EditorExitGuardTest, BusyWithoutASnackBarHostStaysQuietly)
{
    host.removeSnackBars();
    const auto guard = makeGuard({.message = QStringLiteral("Сохранить?")});
    guard->setBusy(true);
    EXPECT_FALSE(host.maybePop());
    EXPECT_TRUE(host.isOpen(editor));
}

TEST_F(EditorExitGuardTest, ASecondBackWhileTheDialogIsOpenOpensNoSecondDialog)
{
    const auto guard = makeGuard({.message = QStringLiteral("Сохранить?")});
    guard->setDirty(true);
    EXPECT_FALSE(host.maybePop());
    EXPECT_TRUE(guard->resolving());
    const RouteId dialog = openDialog();
    ASSERT_NE(dialog, 0u);
    // The dialog is on top, so Back would close it: ask the guard directly.
    blockingWait(guard->decide());
    int dialogs = 0;
    for (const RouteId id : host.openRoutes()) {
        dialogs += host.request(id)->name == u"editor-exit" ? 1 : 0;
    }
    EXPECT_EQ(dialogs, 1);
    host.answer(dialog, QStringLiteral("stay"));
    EXPECT_FALSE(guard->resolving());
    EXPECT_TRUE(host.isOpen(editor));
}

TEST_F(EditorExitGuardTest, TheDialogHasTwoActionsWithoutSaveAndThreeWithIt)
{
    for (const bool withSave : {false, true}) {
        SCOPED_TRACE(withSave);
        EditorExitGuard::Options options{.message = QStringLiteral("Текст, настройки и выбранные файлы пока не сохранены.")};
        if (withSave) {
            options.onSave = []() -> QCoro::Task<bool> { co_return true; };
        }
        const auto guard = makeGuard(std::move(options));
        guard->setDirty(true);
        host.maybePop();
        const RouteId dialog = openDialog();
        ASSERT_NE(dialog, 0u);
        const RouteRequest& request = *host.request(dialog);
        EXPECT_EQ(request.kind, RouteKind::Dialog);
        EXPECT_TRUE(request.dismissible);
        EXPECT_EQ(request.url, EditorExitGuard::dialogUrl());
        EXPECT_EQ(request.properties.value(QStringLiteral("hasSave")).toBool(), withSave);
        EXPECT_EQ(request.properties.value(QStringLiteral("title")).toString(), QStringLiteral("Сохранить изменения?"));
        EXPECT_EQ(request.properties.value(QStringLiteral("saveLabel")).toString(), QStringLiteral("Сохранить и выйти"));
        host.answer(dialog, QVariant()); // a tap outside: stay
        EXPECT_TRUE(host.isOpen(editor));
    }
}

TEST_F(EditorExitGuardTest, SaveLeavesAfterTheNextFrame)
{
    int saves = 0;
    const auto guard = makeGuard({.message = QStringLiteral("Сохранить?"), .onSave = [&]() -> QCoro::Task<bool> {
                                      ++saves;
                                      co_return true;
                                  }});
    guard->setDirty(true);
    host.scriptAnswer(QStringLiteral("editor-exit"), QStringLiteral("save"));
    host.maybePop();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(guard->leaving());
    EXPECT_TRUE(guard->popAllowed());
    EXPECT_TRUE(host.isOpen(editor)); // until the frame ends
    frames.endFrame();
    EXPECT_FALSE(host.isOpen(editor));
}

TEST_F(EditorExitGuardTest, ASaveThatAnswersFalseKeepsTheEditorAndSaysNothing)
{
    const auto guard = makeGuard({.message = QStringLiteral("Сохранить?"),
                                  .onSave = []() -> QCoro::Task<bool> { co_return false; }});
    guard->setDirty(true);
    host.scriptAnswer(QStringLiteral("editor-exit"), QStringLiteral("save"));
    host.maybePop();
    frames.endFrame();
    EXPECT_TRUE(host.isOpen(editor));
    EXPECT_FALSE(guard->leaving());
    EXPECT_FALSE(host.snackBars()->showing());
    EXPECT_FALSE(guard->resolving());
}

TEST_F(EditorExitGuardTest, ASaveThatThrowsShowsTheFailureHint)
{
    const auto guard = makeGuard({.message = QStringLiteral("Сохранить?"), .onSave = []() -> QCoro::Task<bool> {
                                      throw std::runtime_error("disk full");
                                      co_return true;
                                  }});
    guard->setDirty(true);
    host.scriptAnswer(QStringLiteral("editor-exit"), QStringLiteral("save"));
    host.maybePop();
    EXPECT_TRUE(host.isOpen(editor));
    EXPECT_EQ(host.snackBars()->text(),
              QStringLiteral("Не удалось завершить действие с черновиком. Редактор остаётся открытым."));
    EXPECT_FALSE(guard->resolving());
}

TEST_F(EditorExitGuardTest, DiscardRunsItsCallbackAndLeaves)
{
    int discards = 0;
    const auto guard = makeGuard({.message = QStringLiteral("Сохранить?"), .onDiscard = [&]() -> QCoro::Task<void> {
                                      ++discards;
                                      co_return;
                                  }});
    guard->setDirty(true);
    host.scriptAnswer(QStringLiteral("editor-exit"), QStringLiteral("discard"));
    host.maybePop();
    frames.endFrame();
    EXPECT_EQ(discards, 1);
    EXPECT_FALSE(host.isOpen(editor));
}

TEST(EditorExitGuard, DiscardOnTheOnlyRouteRunsTheCallbackAndStays)
{
    AsyncRuntime runtime;
    ManualFrameClock frames;
    FakeUiHost host;
    const RouteId only = host.push(editorPage());
    int discards = 0;
    EditorExitGuard guard(host, only, frames, runtime,
                          {.message = QStringLiteral("Сохранить?"), .onDiscard = [&]() -> QCoro::Task<void> {
                               ++discards;
                               co_return;
                           }});
    guard.setDirty(true);
    host.scriptAnswer(QStringLiteral("editor-exit"), QStringLiteral("discard"));
    blockingWait(guard.decide());
    frames.endFrame();
    EXPECT_EQ(discards, 1);
    EXPECT_TRUE(host.isOpen(only));
    EXPECT_FALSE(guard.leaving());
}

TEST_F(EditorExitGuardTest, AGuardDestroyedWhileTheDialogIsOpenDoesNothingLater)
{
    auto guard = makeGuard({.message = QStringLiteral("Сохранить?")});
    guard->setDirty(true);
    host.maybePop();
    const RouteId dialog = openDialog();
    guard.reset();
    host.answer(dialog, QStringLiteral("discard"));
    frames.endFrame();
    EXPECT_TRUE(host.isOpen(editor));
    // Its pop guard went with it.
    EXPECT_TRUE(host.maybePop());
}

TEST_F(EditorExitGuardTest, BecomingBusyAsksTheEditorToDropItsFocus)
{
    const auto guard = makeGuard({.message = QStringLiteral("Сохранить?")});
    int started = 0;
    QObject::connect(guard.get(), &EditorExitGuard::busyStarted, [&] { ++started; });
    guard->setBusy(true);
    guard->setBusy(true);
    guard->setBusy(false);
    EXPECT_EQ(started, 1);
}

TEST(FormRoutes, ADialogAndASheetAnswerTheirRoutesResult)
{
    FakeUiHost host;
    host.push(editorPage());
    host.scriptAnswer(QStringLiteral("form"), 5);
    RouteRequest form;
    form.name = QStringLiteral("form");
    form.dismissible = false;
    EXPECT_EQ(blockingWait(showFormDialog(host, form)), QVariant(5));
    const RouteRequest& dialog = *[&] {
        return &host.calls().last().request;
    }();
    EXPECT_EQ(dialog.kind, RouteKind::Dialog);
    EXPECT_TRUE(dialog.dismissible);
    EXPECT_EQ(blockingWait(showFormBottomSheet(host, form, true)), QVariant(5));
    const RouteRequest& sheet = host.calls().last().request;
    EXPECT_EQ(sheet.kind, RouteKind::Sheet);
    EXPECT_TRUE(sheet.scrollControlled);
    EXPECT_TRUE(sheet.draggable);
    EXPECT_FALSE(sheet.useSafeArea);
}

} // namespace
} // namespace vesk
