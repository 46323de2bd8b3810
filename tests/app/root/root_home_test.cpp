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

struct ViewRow {
    RootHome home;
    const char* page; // file under qrc:/Vesk/App/ or a whole URL, or "gate" for the theme gate given
    const char16_t* message;
    RootHomeAction retry;
    RootHomeAction signOut;
    bool takesState;
};

void PrintTo(const ViewRow& row, std::ostream* out)
{
    *out << rootHomeName(row.home).toStdString();
}

// Which page, which message and which actions each home shows.
const ViewRow kViews[] = {
    {RootHome::Splash, "VeskSplashScreen.qml", u"", RootHomeAction::None, RootHomeAction::None, false},
    {RootHome::ConnectionFailure, "ConnectionFailureScreen.qml", u"", RootHomeAction::RetryStart,
     RootHomeAction::None, false},
    {RootHome::EmailAuth, "qrc:/Vesk/Auth/EmailAuthScreen.qml", u"", RootHomeAction::None, RootHomeAction::None, true},
    {RootHome::SessionRetry, "AccountStartupRetryScreen.qml", u"Не удалось открыть сохранённую сессию.",
     RootHomeAction::RetrySecureSession, RootHomeAction::None, false},
    {RootHome::LegalReconsent, "LegalReconsentGate.qml", u"", RootHomeAction::None, RootHomeAction::None, true},
    {RootHome::Shell, "gate", u"", RootHomeAction::None, RootHomeAction::None, true},
    {RootHome::ProfileRetry, "AccountStartupRetryScreen.qml", u"Не удалось загрузить профиль. Попробуйте ещё раз.",
     RootHomeAction::RetryProfile, RootHomeAction::SignOut, false},
};

class RootHomeViews : public ::testing::TestWithParam<ViewRow> { };

TEST_P(RootHomeViews, ShowTheirPageMessageAndActions)
{
    const ViewRow& row = GetParam();
    const QUrl gate(QStringLiteral("qrc:/root_test/Gate.qml"));
    const RootHomeView view = rootHomeView(row.home, gate);
    const QUrl page = QLatin1String(row.page) == QLatin1String("gate")
                          ? gate
                          : QLatin1String(row.page).startsWith(QLatin1String("qrc:"))
                          ? QUrl(QString::fromLatin1(row.page))
                          : QUrl(QStringLiteral("qrc:/Vesk/App/") + QLatin1String(row.page));
    EXPECT_EQ(view.page, page);
    EXPECT_EQ(view.message, QString::fromUtf16(row.message));
    EXPECT_EQ(view.retry, row.retry);
    EXPECT_EQ(view.signOut, row.signOut);
    EXPECT_EQ(view.takesState, row.takesState);
}

INSTANTIATE_TEST_SUITE_P(Homes, RootHomeViews, ::testing::ValuesIn(kViews),
                         [](const auto& info) { return rootHomeName(info.param.home).replace(u'-', u'_').toStdString(); });

} // namespace
} // namespace vesk
