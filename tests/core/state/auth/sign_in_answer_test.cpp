#include "core/json/json_parser.h"
#include "core/state/auth/sign_in_answer.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

JsonObject json(const char* text)
{
    return parseJson(QByteArrayView(text)).toObject();
}

TEST(SignInAnswer, TokenAndSchemeByWhereTheTokenIs)
{
    struct Case {
        const char* name;
        const char* answer;
        const char* token; // nullptr: no credentials
        const char* scheme;
    };
    const Case cases[] = {
        {"access only", R"({"access":"short-acc","refresh":"r"})", "short-acc", "Bearer"},
        {"access long", R"({"access":"access-token-0123456789"})", "access-token-0123456789", "Bearer"},
        {"long token", R"({"token":"  plain-token-0123456789  ","access":"other-access-0000"})",
         "plain-token-0123456789", "Token"},
        {"jwt under token", R"({"token":"aaa.bbb.ccc"})", "aaa.bbb.ccc", "Token"},
        {"nested data", R"({"data":{"token":"nested-token-0123456789"}})", "nested-token-0123456789", "Token"},
        {"nested key case", R"({"Result":{"Access_Token":"nested-token-0123456789"}})", "nested-token-0123456789",
         "Token"},
        {"short nested", R"({"data":{"token":"elevenchars"}})", nullptr, nullptr},
        {"short nested with access", R"({"data":{"token":"elevenchars"},"access":"acc"})", "acc", "Bearer"},
        {"blank token", R"({"token":"  ","auth_token":"auth-token-0123456789"})", "auth-token-0123456789", "Token"},
        {"two levels down", R"({"data":{"auth":{"token":"deep-token-0123456789"}}})", nullptr, nullptr},
        {"token key first", R"({"data":{"token":"from-data-0123456789"},"key":"from-key-0123456789"})",
         "from-key-0123456789", "Token"},
        {"nothing", R"({"ok":true})", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SignInCredentials> credentials = readSignInCredentials(json(c.answer));
        if (!c.token) {
            EXPECT_FALSE(credentials);
            continue;
        }
        ASSERT_TRUE(credentials);
        EXPECT_EQ(credentials->token, QString::fromUtf8(c.token));
        EXPECT_EQ(credentials->authScheme, QString::fromUtf8(c.scheme));
    }
}

TEST(SignInAnswer, RefreshTokenAndSessionId)
{
    const auto a = readSignInCredentials(json(R"({"token":"t-0123456789ab","refresh":" r1 ","session_id":" s1 "})"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->refreshToken, u"r1"_s);
    EXPECT_EQ(a->sessionId, u"s1"_s);
    const auto b = readSignInCredentials(json(R"({"token":"t-0123456789ab","session":{"id":42}})"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->refreshToken, std::nullopt);
    EXPECT_EQ(b->sessionId, u"42"_s);
    const auto c = readSignInCredentials(json(R"({"token":"t-0123456789ab","session_id":"","session":[1]})"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->sessionId, std::nullopt);
}

TEST(SignInAnswer, StringValueAndTheSearchDepth)
{
    EXPECT_EQ(authStringValue(JsonValue(u"  x "_s)), u"x"_s);
    EXPECT_EQ(authStringValue(JsonValue(qint64(7))), u"7"_s);
    EXPECT_EQ(authStringValue(JsonValue(true)), u"true"_s);
    EXPECT_EQ(authStringValue(JsonValue(u"   "_s)), std::nullopt);
    EXPECT_EQ(authStringValue(JsonValue()), std::nullopt);
    EXPECT_EQ(authStringValue(JsonValue(JsonObject{})), std::nullopt);
    // A bare text is a token of its own; deeper nesting is never searched.
    EXPECT_EQ(extractAuthTokenFromPayload(JsonValue(u"bare-token-0123"_s)), u"bare-token-0123"_s);
    EXPECT_EQ(extractAuthTokenFromPayload(json(R"({"payload":{"credentials":{"token":"far-too-deep-0123"}}})")),
              std::nullopt);
    EXPECT_EQ(extractAuthTokenFromPayload(json(R"({"token":{"token":"object-under-token"}})")), u"object-under-token"_s);
}

} // namespace
} // namespace vesk
