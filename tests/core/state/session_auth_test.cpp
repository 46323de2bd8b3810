#include "core/json/json_parser.h"
#include "core/models/tolvane_user.h"
#include "core/state/session_auth.h"
#include "core/state/session_identity.h"
#include "core/util/sha256.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(SessionAuth, JwtShapeTable)
{
    struct Row {
        const char* token;
        bool jwt;
    };
    const Row rows[] = {
        {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl", true},
        {"  aaa.bbb.ccc  ", true},
        {"a_b-c.d==.e=", true},
        {"aaa..ccc", false},
        {"aaa.bbb", false},
        {"aaa.bbb.ccc.ddd", false},
        {"aaa.b b.ccc", false},
        {"aaa.bbb.c+c", false},
        {"aaa.bbb===.ccc", false},
        {"aaa.=.ccc", false},
        {"", false},
        {"0123456789abcdef", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.token);
        EXPECT_EQ(looksLikeJwtToken(QString::fromUtf8(row.token)), row.jwt);
    }
}

TEST(SessionAuth, SchemeForTokenTable)
{
    struct Row {
        const char* token;
        const char* stored;
        const char* scheme;
    };
    const Row rows[] = {
        {"aaa.bbb.ccc", "token", "Bearer"},
        {"aaa.bbb.ccc", "TOKEN", "Bearer"},
        {"aaa.bbb.ccc", "", "Bearer"},
        {"aaa.bbb.ccc", "  ", "Bearer"},
        {"aaa.bbb.ccc", " Custom ", "Custom"},
        {"aaa.bbb.ccc", "Bearer", "Bearer"},
        {"opaque", "", "Token"},
        {"opaque", "Bearer", "Bearer"},
        {"opaque", "token", "token"},
        {"", "", "Token"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.token) + " / " + row.stored);
        EXPECT_EQ(normalizeAuthSchemeForToken(QString::fromUtf8(row.token), QString::fromUtf8(row.stored)),
                  QString::fromUtf8(row.scheme));
    }
}

TEST(SessionAuth, BindingIsTheDigestOfTheCompactTriple)
{
    const QString expected = QString::fromLatin1(sha256(R"(["tok","Token","sid"])").toBase64());
    EXPECT_EQ(sessionIdentityBindingFor(QStringLiteral("tok"), QStringLiteral("Token"), QStringLiteral("sid")), expected);
    const QString absent = QString::fromLatin1(sha256(R"(["","Token",""])").toBase64());
    EXPECT_EQ(sessionIdentityBindingFor(std::nullopt, QStringLiteral("Token"), std::nullopt), absent);
    // Quotes in a token cannot shift the boundary between the parts.
    EXPECT_NE(sessionIdentityBindingFor(QStringLiteral("a\",\"b"), QStringLiteral("c"), std::nullopt),
              sessionIdentityBindingFor(QStringLiteral("a"), QStringLiteral("b\",\"c"), std::nullopt));
}

TolvaneUser userWith(const char* id, const char* username)
{
    TolvaneUser::Fields fields;
    fields.id = QString::fromUtf8(id);
    fields.username = QString::fromUtf8(username);
    fields.displayName = QStringLiteral("Ivan");
    fields.avatarUrl = QStringLiteral("https://media.vesk.test/a.png");
    fields.isVerified = true;
    return TolvaneUser(fields);
}

TEST(SessionAuth, IdentityDocumentKeysAndBinding)
{
    const QString document = sessionIdentityDocument(QStringLiteral("B"), userWith("42", "ivan"));
    const JsonObject parsed = parseJson(document.toUtf8()).toObject();
    EXPECT_EQ(parsed.keys(), (QStringList{QStringLiteral("binding"), QStringLiteral("user")}));
    EXPECT_EQ(parsed.value(u"user").toObject().keys(),
              (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("username"),
                           QStringLiteral("avatar_url"), QStringLiteral("is_active"), QStringLiteral("is_creator"),
                           QStringLiteral("is_verified")}));
    const std::optional<TolvaneUser> restored = sessionIdentityUser(document, QStringLiteral("B"));
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->id(), QStringLiteral("42"));
    EXPECT_EQ(restored->username(), QStringLiteral("ivan"));
    EXPECT_TRUE(restored->isVerified());

    struct Row {
        const char* name;
        QString document;
        const char* binding;
    };
    const Row refused[] = {
        {"another binding", document, "C"},
        {"user 0", sessionIdentityDocument(QStringLiteral("B"), userWith("0", "ivan")), "B"},
        {"no username", sessionIdentityDocument(QStringLiteral("B"), userWith("42", " ")), "B"},
        {"no id", sessionIdentityDocument(QStringLiteral("B"), userWith("", "ivan")), "B"},
        {"bad JSON", QStringLiteral("{\"binding\":"), "B"},
        {"not an object", QStringLiteral("[\"B\"]"), "B"},
        {"binding not a text", QStringLiteral("{\"binding\":1,\"user\":{\"id\":\"1\",\"username\":\"a\"}}"), "1"},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(sessionIdentityUser(row.document, QString::fromUtf8(row.binding)).has_value());
    }
}

} // namespace
} // namespace vesk
