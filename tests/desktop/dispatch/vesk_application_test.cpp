// The program's application object under test: it has to be the process's
// only application object, so this program has its own main.
#include "desktop/vesk_application.h"
#include "engine/event_dispatch_errors.h"
#include "tests/support/private_user_folders.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk {
namespace {

const QEvent::Type kThrowEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kCountEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class ThrowingObject final : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == kThrowEvent) {
            throw std::runtime_error("handler failed");
        }
        if (event->type() == kCountEvent) {
            ++delivered;
            return true;
        }
        return QObject::event(event);
    }
    int delivered = 0;
};

// Records what reaches the hook; takes it when told to.
class HookRecorder {
public:
    explicit HookRecorder(bool takes)
    {
        setEventDispatchErrorHook([this, takes](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                messages.emplace_back(e.what());
            }
            return takes;
        });
    }
    ~HookRecorder() { setEventDispatchErrorHook({}); }
    HookRecorder(const HookRecorder&) = delete;
    HookRecorder& operator=(const HookRecorder&) = delete;

    std::vector<std::string> messages;
};

TEST(VeskApplication, AHandlerThatThrowsGoesToTheHookAndTheLoopGoesOn)
{
    HookRecorder hook(true);
    ThrowingObject target;
    QEvent direct(kThrowEvent);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &direct)) << "an event whose handler threw is not handled";
    ASSERT_EQ(hook.messages.size(), 1U);
    EXPECT_EQ(hook.messages[0], "handler failed");

    // Posted events after the failing one are still delivered.
    QCoreApplication::postEvent(&target, new QEvent(kThrowEvent));
    QCoreApplication::postEvent(&target, new QEvent(kCountEvent));
    QCoreApplication::postEvent(&target, new QEvent(kCountEvent));
    QCoreApplication::processEvents();
    EXPECT_EQ(hook.messages.size(), 2U);
    EXPECT_EQ(target.delivered, 2);
}

TEST(VeskApplication, ATimerCallbackThatThrowsGoesToTheHook)
{
    HookRecorder hook(true);
    bool later = false;
    QTimer::singleShot(0, [] { throw std::logic_error("timer failed"); });
    QTimer::singleShot(0, [&] { later = true; });
    for (int i = 0; i < 20 && !later; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(later);
    ASSERT_EQ(hook.messages.size(), 1U);
    EXPECT_EQ(hook.messages[0], "timer failed");
}

TEST(VeskApplication, WithoutAHookThatTakesItTheExceptionPropagates)
{
    ThrowingObject target;
    QEvent event(kThrowEvent);
    // No hook at all.
    EXPECT_THROW(QCoreApplication::instance()->notify(&target, &event), std::runtime_error);
    // A hook that declines.
    HookRecorder hook(false);
    EXPECT_THROW(QCoreApplication::instance()->notify(&target, &event), std::runtime_error);
    EXPECT_EQ(hook.messages.size(), 1U);
}

TEST(VeskApplication, EventsThatDoNotThrowAreAnsweredAsBefore)
{
    HookRecorder hook(true);
    ThrowingObject target;
    QEvent counted(kCountEvent);
    EXPECT_TRUE(QCoreApplication::sendEvent(&target, &counted));
    // What the receiver answers comes back unchanged, false included.
    QEvent unknown(QEvent::None);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &unknown));
    EXPECT_EQ(target.delivered, 1);
    EXPECT_TRUE(hook.messages.empty());
}

} // namespace
} // namespace vesk

int main(int argc, char** argv)
{
    const vesk::test::PrivateUserFolders privateFolders;
    if (!privateFolders.isValid()) {
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vesk::VeskApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
