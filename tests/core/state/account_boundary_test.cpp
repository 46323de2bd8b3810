#include "core/models/tolvane_user.h"
#include "core/state/account_keys.h"
#include "core/state/app_account_boundary.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

AppAccountBoundary boundary(const char* token, const char* scheme, const char* session, const char* user)
{
    return {QString::fromUtf8(token), QString::fromUtf8(scheme), QString::fromUtf8(session), QString::fromUtf8(user)};
}

TEST(AccountBoundary, RulesTable)
{
    struct Row {
        const char* name;
        AppAccountBoundary present;
        AppAccountBoundary captured;
        bool holds;
    };
    const Row rows[] = {
        {"same account", boundary("t", "Token", "s", "42"), boundary("t", "Token", "s", "42"), true},
        {"captured before the profile", boundary("t", "Token", "s", "42"), boundary("t", "Token", "s", ""), true},
        {"captured with user 0", boundary("t", "Token", "s", "43"), boundary("t", "Token", "s", "0"), true},
        {"another user", boundary("t", "Token", "s", "43"), boundary("t", "Token", "s", "42"), false},
        {"user gone", boundary("t", "Token", "s", ""), boundary("t", "Token", "s", "42"), false},
        {"token changed", boundary("u", "Token", "s", "42"), boundary("t", "Token", "s", "42"), false},
        {"signed out", boundary("", "Token", "", ""), boundary("t", "Token", "s", ""), false},
        {"scheme changed", boundary("t", "Bearer", "s", "42"), boundary("t", "Token", "s", "42"), false},
        {"scheme case counts", boundary("t", "token", "s", "42"), boundary("t", "Token", "s", "42"), false},
        {"session changed", boundary("t", "Token", "s2", "42"), boundary("t", "Token", "s", "42"), false},
        {"session appeared", boundary("t", "Token", "s", "42"), boundary("t", "Token", "", "42"), false},
        {"token case counts", boundary("T", "Token", "s", ""), boundary("t", "Token", "s", ""), false},
        {"user id case counts", boundary("t", "Token", "s", "Ab"), boundary("t", "Token", "s", "ab"), false},
        {"both signed out", boundary("", "Token", "", ""), boundary("", "Token", "", ""), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(accountBoundaryHolds(row.present, row.captured), row.holds);
    }
}

TEST(AccountBoundary, NormalizeUsernameTable)
{
    struct Row {
        const char16_t* input;
        const char16_t* expected;
    };
    const Row rows[] = {
        {u"  @@Ivan Petrov  ", u"ivanpetrov"},
        {u"ivan_petrov.1-2", u"ivan_petrov.1-2"},
        {u"Иван", u""},
        {u"@", u""},
        {u"", u""},
        {u"   ", u""},
        {u"a@b", u""},
        {u"@a\tb\nc", u"abc"},
        {u"a\u00a0b", u"ab"},
        {u"ab!", u""},
        {u"..", u".."},
        {u"Ivan\u0130", u""},
    };
    for (const Row& row : rows) {
        const QString input = QString::fromUtf16(row.input);
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(normalizeUsername(input), QString::fromUtf16(row.expected));
    }
}

TEST(AccountBoundary, PerAccountKeySuffixTable)
{
    struct Row {
        const char16_t* id;
        const char16_t* username;
        const char16_t* suffix;
    };
    const Row rows[] = {
        {u"42", u"ivan", u"id:42"},
        {u" 42 ", u"", u"id:42"},
        {u"0", u" @Ivan ", u"user:ivan"},
        {u"", u"Ivan Petrov", u"user:ivanpetrov"},
        {u"", u"Иван", u"anonymous"},
        {u"0", u"", u"anonymous"},
        {u"", u"", u"anonymous"},
    };
    for (const Row& row : rows) {
        TolvaneUser::Fields fields;
        fields.id = QString::fromUtf16(row.id);
        fields.username = QString::fromUtf16(row.username);
        const TolvaneUser user(fields);
        SCOPED_TRACE(fields.id.toStdString() + " / " + fields.username.toStdString());
        EXPECT_EQ(accountPrefsSuffixFor(user), QString::fromUtf16(row.suffix));
    }
    TolvaneUser::Fields fields;
    fields.id = QStringLiteral("42");
    EXPECT_EQ(accountPrefsKeyFor(u"vesk_saved_vesks_v1", TolvaneUser(fields)), QStringLiteral("vesk_saved_vesks_v1:id:42"));
}

} // namespace
} // namespace vesk
