#include "app/root/root_home.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace vesk {
namespace {

struct HomeRow {
    const char* name;
    RootHomeInputs inputs;
    RootHome expected;
};

void PrintTo(const HomeRow& row, std::ostream* out)
{
    *out << row.name;
}

// Every row of the choice, and the cases where an earlier row must win.
const HomeRow kRows[] = {
    {"loading_wins_over_everything",
     {.loading = true, .hasToken = true, .backendBindingBlocked = true, .legalAccessBlocked = true}, RootHome::Splash},
    {"loading_without_token", {.loading = true}, RootHome::Splash},
    {"no_token_binding_blocked", {.backendBindingBlocked = true}, RootHome::ConnectionFailure},
    {"no_token_binding_blocked_beats_secure_store",
     {.backendBindingBlocked = true, .secureStorageUnavailable = true}, RootHome::ConnectionFailure},
    {"no_token_sign_in", {}, RootHome::EmailAuth},
    {"no_token_secure_store_unreadable", {.secureStorageUnavailable = true}, RootHome::SessionRetry},
    {"legal_block", {.hasToken = true, .legalAccessBlocked = true, .awaitingInitialProfile = true},
     RootHome::LegalReconsent},
    {"signed_in_with_profile", {.hasToken = true}, RootHome::Shell},
    {"signed_in_binding_blocked_keeps_the_shell", {.hasToken = true, .backendBindingBlocked = true}, RootHome::Shell},
    {"awaiting_profile_while_refreshing", {.hasToken = true, .awaitingInitialProfile = true, .refreshingRemote = true},
     RootHome::Splash},
    {"awaiting_profile_not_refreshing", {.hasToken = true, .awaitingInitialProfile = true}, RootHome::ProfileRetry},
};

class RootHomeChoice : public ::testing::TestWithParam<HomeRow> { };

TEST_P(RootHomeChoice, FirstMatchingRowWins)
{
    EXPECT_EQ(chooseRootHome(GetParam().inputs), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, RootHomeChoice, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RootHomeNames, AreDistinctKebabCase)
{
    const RootHome homes[] = {RootHome::Splash, RootHome::ConnectionFailure, RootHome::EmailAuth, RootHome::SessionRetry,
                              RootHome::LegalReconsent, RootHome::Shell, RootHome::ProfileRetry};
    QStringList names;
    for (RootHome home : homes) {
        const QString name = rootHomeName(home);
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        EXPECT_EQ(name, name.toLower());
        names.append(name);
    }
}

} // namespace
} // namespace vesk
