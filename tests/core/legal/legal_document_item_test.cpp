#include "core/legal/legal_document_item.h"

#include "core/json/json_parser.h"
#include "core/json/json_value.h"
#include "core/util/errors.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace vesk {
namespace {

LegalDocumentItem read(const char* json)
{
    return LegalDocumentItem::fromJson(parseJson(QByteArray(json)).toObject());
}

TEST(LegalDocumentItem, EmptyObjectGivesTheDefaults)
{
    const LegalDocumentItem item = read("{}");
    EXPECT_EQ(item.slug(), QString());
    EXPECT_EQ(item.version(), QString());
    EXPECT_EQ(item.title(), QStringLiteral("Документ"));
    EXPECT_EQ(item.category(), QStringLiteral("account"));
    EXPECT_EQ(item.status(), QStringLiteral("preparing"));
    EXPECT_EQ(item.action(), QStringLiteral("accept"));
    EXPECT_FALSE(item.isPublished());
    EXPECT_FALSE(item.accepted());
    EXPECT_FALSE(item.effectiveAt().has_value());
    // Nulls read like missing keys.
    EXPECT_EQ(read(R"({"title":null,"category":null,"status":null})"), item);
}

TEST(LegalDocumentItem, TextFieldsTakeTheTextFormAndFlagsOnlyTheBooleanTrue)
{
    const LegalDocumentItem item = read(
        R"({"slug":"terms-of-use","version":3,"title":true,"summary":2.5,"accepted":"true",)"
        R"("requires_acceptance":true,"allows_withdrawal":1})");
    EXPECT_EQ(item.version(), QStringLiteral("3"));
    EXPECT_EQ(item.title(), QStringLiteral("true"));
    EXPECT_EQ(item.summary(), QStringLiteral("2.5"));
    EXPECT_FALSE(item.accepted());
    EXPECT_TRUE(item.requiresAcceptance());
    EXPECT_FALSE(item.allowsWithdrawal());
}

struct ActionCase {
    const char* json;
    const char* action;
};

class LegalDocumentAction : public ::testing::TestWithParam<ActionCase> {};

TEST_P(LegalDocumentAction, DefaultsBySlugOnlyWithoutAnAction)
{
    EXPECT_EQ(read(GetParam().json).action(), QString::fromUtf8(GetParam().action));
}

INSTANTIATE_TEST_SUITE_P(Table, LegalDocumentAction,
                         ::testing::Values(ActionCase{R"({"slug":"subprocessors"})", "acknowledge"},
                                           ActionCase{R"({"slug":"privacy-policy"})", "acknowledge"},
                                           ActionCase{R"({"slug":"terms-of-use"})", "accept"},
                                           ActionCase{R"({"slug":"no-such-document"})", "accept"},
                                           ActionCase{R"({"slug":"subprocessors","action":null})", "acknowledge"},
                                           ActionCase{R"({"slug":"subprocessors","action":""})", ""},
                                           ActionCase{R"({"slug":"terms-of-use","action":"acknowledge"})",
                                                      "acknowledge"}));

TEST(LegalDocumentItem, PublishedMeansPublishedOrArchived)
{
    EXPECT_TRUE(read(R"({"status":"published"})").isPublished());
    EXPECT_TRUE(read(R"({"status":"archived"})").isPublished());
    EXPECT_FALSE(read(R"({"status":"draft"})").isPublished());
    EXPECT_FALSE(read(R"({"status":"Published"})").isPublished());
}

TEST(LegalDocumentItem, EffectiveAtIsTheInstantOfItsOffset)
{
    const LegalDocumentItem item = read(R"({"effective_at":"2026-03-05T10:00:00+03:00"})");
    ASSERT_TRUE(item.effectiveAt().has_value());
    EXPECT_EQ(item.effectiveAt()->toLocalDateTime().toUTC(),
              QDateTime(QDate(2026, 3, 5), QTime(7, 0), Qt::UTC));
    EXPECT_FALSE(read(R"({"effective_at":"скоро"})").effectiveAt().has_value());
}

TEST(LegalDocumentItem, CopyWithReplacesOnlyAccepted)
{
    const LegalDocumentItem item = read(R"({"slug":"a","version":"1","title":"T","accepted":false})");
    const LegalDocumentItem copy = item.copyWith({.accepted = true});
    EXPECT_TRUE(copy.accepted());
    EXPECT_EQ(copy.copyWith({.accepted = false}), item);
    EXPECT_EQ(item.copyWith({}), item);
}

TEST(LegalDocumentItem, SeparateConsentBySlugOrWithdrawal)
{
    EXPECT_TRUE(legalDocumentNeedsSeparateConsent(read(R"({"slug":"personal-data-consent"})")));
    EXPECT_TRUE(legalDocumentNeedsSeparateConsent(read(R"({"slug":"public-data-consent"})")));
    EXPECT_TRUE(legalDocumentNeedsSeparateConsent(read(R"({"slug":"marketing-consent"})")));
    EXPECT_TRUE(legalDocumentNeedsSeparateConsent(read(R"({"slug":"x","allows_withdrawal":true})")));
    EXPECT_FALSE(legalDocumentNeedsSeparateConsent(read(R"({"slug":"terms-of-use"})")));
}

TEST(LegalAcceptanceRequirement, BlocksOnlyWhenEnforcedWithDocuments)
{
    EXPECT_EQ(&LegalAcceptanceRequirement::empty(), &LegalAcceptanceRequirement::empty());
    EXPECT_FALSE(LegalAcceptanceRequirement::empty().blocksAccess());
    EXPECT_FALSE(LegalAcceptanceRequirement(true, {}).blocksAccess());
    EXPECT_FALSE(LegalAcceptanceRequirement(false, {read("{}")}).blocksAccess());
    EXPECT_TRUE(LegalAcceptanceRequirement(true, {read("{}")}).blocksAccess());
}

struct PathCase {
    QString slug;
    QString version;
    QString path;
};

TEST(LegalDocumentRequestPath, EncodesTheSlugAsOneSegment)
{
    const PathCase cases[] = {
        {QStringLiteral("terms-of-use"), QStringLiteral("  3 "), QStringLiteral("/legal/documents/terms-of-use/?locale=ru&version=3")},
        {QStringLiteral("terms of use"), QStringLiteral(""), QStringLiteral("/legal/documents/terms%20of%20use/?locale=ru")},
        {QStringLiteral("terms-of-use"), QStringLiteral("   "), QStringLiteral("/legal/documents/terms-of-use/?locale=ru")},
        {QStringLiteral("../auth/logout"), QStringLiteral(""), QStringLiteral("/legal/documents/..%2Fauth%2Flogout/?locale=ru")},
        {QStringLiteral("a?b#c"), QStringLiteral("1&x=2"), QStringLiteral("/legal/documents/a%3Fb%23c/?locale=ru&version=1%26x%3D2")},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(legalDocumentRequestPath(c.slug, c.version), c.path) << c.slug.toStdString();
    }
    // A slug the service would resolve away cannot name another endpoint.
    EXPECT_THROW((void)legalDocumentRequestPath(u"..", u""), ArgumentError);
    EXPECT_THROW((void)legalDocumentRequestPath(u".", u"1"), ArgumentError);
    EXPECT_THROW((void)legalDocumentRequestPath(u"", u"1"), ArgumentError);
}

} // namespace
} // namespace vesk
