#include "core/legal/legal_loaders.h"

#include "core/util/errors.h"
#include "tests/core/state/state_harness.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

const QString kDocuments = QStringLiteral("/api/legal/documents/");
const QString kAcceptances = QStringLiteral("/api/legal/acceptances/");

ScriptedResponse json(const char* body, int status = 200)
{
    return ScriptedResponse::json(status, QByteArray(body));
}

class LegalLoaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(api.start()) << api.errorString().toStdString();
    }

    template <typename T>
    TaskProbe<T> run(QCoro::Task<T> task)
    {
        TaskProbe<T> probe(std::move(task));
        EXPECT_TRUE(probe.wait());
        return probe;
    }

    [[nodiscard]] int requestsTo(const QString& path) const { return int(api.requestsTo(path).size()); }

    FakeService api{FakeService::Options{.host = QStringLiteral("api.vesk.test")}};
    StateHarness state;
};

TEST_F(LegalLoaders, SignedOutAsksOnlyForTheCatalogue)
{
    api.on("GET", kDocuments,
           json(R"({"documents":[{"slug":"terms-of-use","version":"1","accepted":true},"junk",7,
                                 {"slug":"privacy-policy","version":"2"}]})"));
    const auto documents = run(loadLegalDocuments(*state));
    ASSERT_FALSE(documents.failed()) << documents.errorText().toStdString();
    ASSERT_EQ(documents.value().size(), 2);
    EXPECT_EQ(documents.value()[0].slug(), QStringLiteral("terms-of-use"));
    EXPECT_TRUE(documents.value()[0].accepted());
    EXPECT_EQ(documents.value()[1].slug(), QStringLiteral("privacy-policy"));
    EXPECT_EQ(requestsTo(kDocuments), 1);
    EXPECT_EQ(requestsTo(kAcceptances), 0);
    EXPECT_EQ(api.requestsTo(kDocuments).first().rawQuery, QByteArray("locale=ru"));

    const auto requirement = run(loadLegalAcceptanceRequirement(*state));
    ASSERT_FALSE(requirement.failed());
    EXPECT_EQ(&requirement.value(), &requirement.value());
    EXPECT_EQ(requirement.value(), LegalAcceptanceRequirement::empty());
    EXPECT_EQ(int(api.requests().size()), 1);
}

TEST_F(LegalLoaders, SignedInTakesTheAccountsFlagsByEdition)
{
    state.signIn(QStringLiteral("token-1"));
    api.on("GET", kDocuments,
           json(R"({"documents":[{"slug":"terms-of-use","version":"2"},{"slug":"privacy-policy","version":"1"},
                                 {"slug":"cookie-and-tracking-policy","version":"1","accepted":true}]})"));
    api.on("GET", kAcceptances,
           json(R"({"documents":[{"slug":"terms-of-use","version":1,"accepted":true},
                                 {"slug":"terms-of-use","version":2,"accepted":true},
                                 {"slug":"privacy-policy","version":"1","accepted":true},
                                 {"slug":"privacy-policy","version":"1","accepted":"true"}]})"));
    const auto documents = run(loadLegalDocuments(*state));
    ASSERT_FALSE(documents.failed()) << documents.errorText().toStdString();
    ASSERT_EQ(documents.value().size(), 3);
    EXPECT_TRUE(documents.value()[0].accepted());
    // A later entry of the same edition replaces an earlier one.
    EXPECT_FALSE(documents.value()[1].accepted());
    // Not listed: its own flag stays.
    EXPECT_TRUE(documents.value()[2].accepted());
    EXPECT_EQ(requestsTo(kAcceptances), 1);
    EXPECT_EQ(api.requestsTo(kAcceptances).first().header("authorization"), QByteArray("Token token-1"));
}

TEST_F(LegalLoaders, AFailingAcceptancesRequestStillGivesTheCatalogue)
{
    state.signIn(QStringLiteral("token-1"));
    api.on("GET", kDocuments, json(R"({"documents":[{"slug":"terms-of-use","version":"2","accepted":true}]})"));
    const std::pair<int, const char*> answers[] = {{500, R"({"detail":"boom"})"}, {200, R"({"documents":"none"})"}};
    for (const auto& [status, answer] : answers) {
        api.enqueue("GET", kAcceptances, json(answer, status));
        const auto documents = run(loadLegalDocuments(*state));
        ASSERT_FALSE(documents.failed()) << documents.errorText().toStdString();
        ASSERT_EQ(documents.value().size(), 1);
        EXPECT_TRUE(documents.value()[0].accepted());
    }
    // The catalogue's own failure reaches the caller.
    api.enqueue("GET", kDocuments, json(R"({"detail":"down"})", 400));
    const auto failed = run(loadLegalDocuments(*state));
    EXPECT_TRUE(failed.failed());
    EXPECT_TRUE(failed.errorText().startsWith(QStringLiteral("TolvaneApiException(400)"))) << failed.errorText().toStdString();
}

struct VersionsCase {
    const char* name;
    const char* catalogue;
    bool published;
};

TEST_F(LegalLoaders, PublishedVersionsNeedAnApprovedEditionOfEverySlug)
{
    const VersionsCase cases[] = {
        {"both published", R"({"documents":[{"slug":"livestream-rules","version":"4 ","status":"published"},
             {"slug":"community-rules","version":"1","status":"archived"},{"slug":"other","version":"9","status":"published"}]})",
         true},
        {"one preparing", R"({"documents":[{"slug":"livestream-rules","version":"4","status":"preparing"},
             {"slug":"community-rules","version":"1","status":"published"}]})",
         false},
        {"blank version", R"({"documents":[{"slug":"livestream-rules","version":"  ","status":"published"},
             {"slug":"community-rules","version":"1","status":"published"}]})",
         false},
        {"no status", R"({"documents":[{"slug":"livestream-rules","version":"4"},
             {"slug":"community-rules","version":"1","status":"published"}]})",
         false},
        {"missing", R"({"documents":[{"slug":"community-rules","version":"1","status":"published"}]})", false},
    };
    for (const VersionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        api.enqueue("GET", kDocuments, json(c.catalogue));
        const auto versions = run(loadPublishedLegalVersions(
            *state, {QStringLiteral("livestream-rules"), QStringLiteral("community-rules")}));
        if (c.published) {
            ASSERT_FALSE(versions.failed()) << versions.errorText().toStdString();
            const QMap<QString, QString> expected{{QStringLiteral("livestream-rules"), QStringLiteral("4 ")},
                                                  {QStringLiteral("community-rules"), QStringLiteral("1")}};
            EXPECT_EQ(versions.value(), expected);
        } else {
            EXPECT_EQ(versions.errorText(),
                      QStringLiteral("Bad state: Утверждённые юридические документы ещё не опубликованы."));
        }
    }
}

struct RequirementCase {
    const char* name;
    const char* answer;
    // Empty: the count-mismatch failure.
    QStringList slugs;
    bool blocks = false;
};

TEST_F(LegalLoaders, RequirementMatchesTheRequiredEditionsOneToOne)
{
    state.signIn(QStringLiteral("token-1"));
    const RequirementCase cases[] = {
        {"matched in document order",
         R"({"enforcement_enabled":true,"required":[{"slug":" privacy-policy ","version":1},{"slug":"terms-of-use","version":"4"},"x",{"slug":"","version":"1"}],
             "documents":[{"slug":"terms-of-use","version":"4"},{"slug":"terms-of-use","version":"3"},{"slug":"privacy-policy","version":"1"},{"slug":"other","version":"1"}]})",
         {QStringLiteral("terms-of-use"), QStringLiteral("privacy-policy")}, true},
        {"required version missing",
         R"({"enforcement_enabled":true,"required":[{"slug":"terms-of-use","version":"4"}],"documents":[{"slug":"terms-of-use","version":"3"}]})",
         {}},
        {"listed twice",
         R"({"enforcement_enabled":true,"required":[{"slug":"terms-of-use","version":"4"}],
             "documents":[{"slug":"terms-of-use","version":"4"},{"slug":"terms-of-use","version":"4"}]})",
         {}},
        {"nothing required", R"({"enforcement_enabled":true,"required":[],"documents":[]})", {QString()}, false},
        {"not enforced",
         R"({"enforcement_enabled":"true","required":[{"slug":"terms-of-use","version":"4"}],"documents":[{"slug":"terms-of-use","version":"4"}]})",
         {QStringLiteral("terms-of-use")}, false},
    };
    for (const RequirementCase& c : cases) {
        SCOPED_TRACE(c.name);
        api.enqueue("GET", kAcceptances, json(c.answer));
        const auto requirement = run(loadLegalAcceptanceRequirement(*state));
        if (c.slugs.isEmpty()) {
            EXPECT_EQ(requirement.errorText(),
                      QStringLiteral("Bad state: Не удалось получить все обязательные юридические документы."));
            continue;
        }
        ASSERT_FALSE(requirement.failed()) << requirement.errorText().toStdString();
        QStringList slugs;
        for (const LegalDocumentItem& document : requirement.value().documents()) {
            slugs.append(document.slug());
        }
        EXPECT_EQ(slugs, c.slugs == QStringList{QString()} ? QStringList() : c.slugs);
        EXPECT_EQ(requirement.value().blocksAccess(), c.blocks);
    }
}

TEST_F(LegalLoaders, OneDocumentMustBeTheEditionAskedFor)
{
    api.on("GET", QStringLiteral("/api/legal/documents/terms of use/"),
           json(R"({"document":{"slug":"terms of use","version":"4","status":"published"}})"));
    const auto current = run(loadLegalDocument(*state, QStringLiteral("terms of use"), QString()));
    ASSERT_FALSE(current.failed()) << current.errorText().toStdString();
    EXPECT_EQ(current.value().version(), QStringLiteral("4"));
    EXPECT_EQ(api.requests().last().rawPath, QByteArray("/api/legal/documents/terms%20of%20use/"));

    const auto other = run(loadLegalDocument(*state, QStringLiteral("terms of use"), QStringLiteral(" 3 ")));
    EXPECT_EQ(other.errorText(), QStringLiteral("Bad state: legal_document_version_mismatch"));
    EXPECT_EQ(api.requests().last().rawQuery, QByteArray("locale=ru&version=3"));

    api.on("GET", QStringLiteral("/api/legal/documents/gone/"), json(R"({"document":[]})"));
    const auto gone = run(loadLegalDocument(*state, QStringLiteral("gone"), QString()));
    EXPECT_EQ(gone.errorText(), QStringLiteral("Bad state: legal_document_not_found"));

    // ".." from the service never turns into another endpoint's request.
    const int before = int(api.requests().size());
    const auto dots = run(loadLegalDocument(*state, QStringLiteral(".."), QString()));
    EXPECT_TRUE(dots.failed());
    EXPECT_EQ(int(api.requests().size()), before);
}

} // namespace
} // namespace vesk::test
