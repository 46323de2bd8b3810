#include "tests/app/wiring/wiring_fixture.h"

#include "tests/support/wait_until.h"

namespace vesk::test {
namespace {

struct StartCase {
    const char* name;
    qint64 build;
    bool infoFails;
    RootHome home;
    // What the root's QML then shows.
    const char* shown;
};

void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.name;
}

class WiringStartTest : public WiringTest, public ::testing::WithParamInterface<StartCase> {};

// Builds below the first bound one need no binding; without the program's
// information the binding cannot be judged and the start stops there.
TEST_P(WiringStartTest, TheBindingStepChoosesTheSignedOutHome)
{
    const StartCase& c = GetParam();
    start(c.build, [&c](ScriptedAppInfo& info) {
        if (c.infoFails) {
            info.failInfo(QStringLiteral("unavailable"), QStringLiteral("no host"));
        }
    });
    ASSERT_TRUE(showRoot());
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(waitUntil([&] { return (*root)->home() == c.home; })) << rootHomeName((*root)->home()).toStdString();
    EXPECT_TRUE(waitShown(QString::fromLatin1(c.shown)));
    EXPECT_GE(appInfo->calls(QStringLiteral("getInfo")), 1);
    EXPECT_EQ(requestsUnder(QStringLiteral("/api/backend/binding/")), 0);
    EXPECT_EQ(root->state().backendBindingBlocked(), c.infoFails);
    EXPECT_FALSE(root->state().updateRequired());
}

INSTANTIATE_TEST_SUITE_P(Homes, WiringStartTest,
                         ::testing::Values(StartCase{"unboundBuild", 101, false, RootHome::EmailAuth, "EmailAuthScreen"},
                                           StartCase{"infoError", 161, true, RootHome::ConnectionFailure,
                                                     "root-connection-failure-retry"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesk::test
