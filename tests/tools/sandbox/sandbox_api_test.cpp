#include "tests/tools/sandbox/sandbox_fixture.h"

#include "core/api/tolvane_api.h"
#include "core/config/build_settings.h"
#include "core/api/tolvane_api_exception.h"
#include "core/json/json_parser.h"
#include "core/state/auth/app_state_auth.h"
#include "core/json/json_value.h"
#include "core/util/async/blocking_wait.h"

namespace vesk::test {
namespace {

struct RefusalCase {
    const char* name;
    const char* method;
    const char* path;
    const char* body; // JSON text, or none
    int status;
    const char* detail;
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class SandboxRefusalTest : public SandboxTest, public ::testing::WithParamInterface<RefusalCase> {};

// What the client sends wrongly is refused in the service's error shape, so
// the client's error paths see real answers. Sent over the plain API path,
// as a build below 102 would (no binding).
TEST_P(SandboxRefusalTest, AnswersTheServiceErrorShape)
{
    const RefusalCase& c = GetParam();
    startSandbox();
    TolvaneApiOptions options;
    options.baseUrl = QStringLiteral("https://") + config::testBuildSettings().makerApiHost + QStringLiteral("/api");
    const std::shared_ptr<TolvaneApi> api = TolvaneApi::create(options);
    const QString path = QString::fromUtf8(c.path);
    try {
        if (QByteArray(c.method) == "GET") {
            blockingWait(api->getJson(path));
        } else {
            const JsonObject body = c.body ? parseJson(QByteArray(c.body)).toObject() : JsonObject{};
            blockingWait(api->postJson(path, body));
        }
        FAIL() << "the sandbox accepted it";
    } catch (const TolvaneApiException& error) {
        EXPECT_EQ(error.statusCode(), c.status);
        EXPECT_EQ(error.message(), QString::fromUtf8(c.detail));
        EXPECT_EQ(error.data()[u"detail"].toString(), QString::fromUtf8(c.detail));
    }
    api->close();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SandboxRefusalTest,
    ::testing::Values(
        RefusalCase{"unknownPath", "GET", "/no/such/thing/", nullptr, 404, "not_found"},
        RefusalCase{"wrongMethod", "GET", "/auth/email/send-code/", nullptr, 405, "method_not_allowed"},
        RefusalCase{"missingEmail", "POST", "/auth/email/send-code/", "{}", 400, "email_required"},
        RefusalCase{"emailNotText", "POST", "/auth/email/send-code/", R"({"email": 5})", 400, "invalid_email"},
        RefusalCase{"notAnAddress", "POST", "/auth/email/send-code/", R"({"email": "anna"})", 400, "invalid_email"},
        RefusalCase{"profileWithoutSession", "GET", "/profile/", nullptr, 401, "not_authenticated"},
        RefusalCase{"unknownStage", "POST", "/auth/flow-stage/", R"({"stage": "elsewhere"})", 400, "invalid_stage"},
        RefusalCase{"noRegistrationSession", "POST", "/auth/email/complete-registration/",
                    R"({"email": "x@vesk.sandbox.test", "registration_session": "nope"})", 400,
                    "invalid_registration_session"},
        RefusalCase{"unknownDocument", "GET", "/legal/documents/no-such-document/?locale=ru", nullptr, 404,
                    "document_not_found"},
        RefusalCase{"bindingForAnotherChannel", "GET", "/backend/binding/resolve/?channel=android_apk&build=161&contract=1",
                    nullptr, 404, "backend_binding_not_available"},
        RefusalCase{"bindingForAnotherContract", "GET",
                    "/backend/binding/resolve/?channel=windows_installer&build=161&contract=2", nullptr, 409,
                    "client_contract_mismatch"}),
    [](const auto& info) { return std::string(info.param.name); });

// Asking for codes too often is refused with the service's code.
TEST_F(SandboxTest, TooManyCodesForOneAddress)
{
    startSandbox();
    startClient();
    const QString email = QStringLiteral("anna@vesk.sandbox.test");
    for (int i = 0; i < sandbox::SandboxCodes::kMaxCodesPerWindow; ++i) {
        ASSERT_TRUE(blockingWait(state().auth().requestEmailCode(email)));
    }
    EXPECT_FALSE(blockingWait(state().auth().requestEmailCode(email)));
    EXPECT_EQ(state().authMessage(), QStringLiteral("Слишком много попыток. Попробуйте позже."));
}

} // namespace
} // namespace vesk::test
