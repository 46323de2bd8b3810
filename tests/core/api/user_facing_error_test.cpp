#include "core/api/http/http_client.h"
#include "core/api/http/qt_http_client.h"
#include "core/api/tolvane_api_exception.h"
#include "core/api/user_facing_error.h"
#include "core/util/async/timeout_error.h"
#include "core/util/errors.h"
#include "tests/support/network_isolation.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace vesk {
namespace {

const QString kNoConnection = QStringLiteral("Нет соединения с сервером Vesk. Проверьте интернет и повторите.");
const QString kTooSlow = QStringLiteral("Сервер отвечает слишком долго. Проверьте соединение и повторите.");

struct TextCase {
    QString input;
    QString expected; // empty: the fallback
};

class UserFacingErrorTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(UserFacingErrorTextTest, MapsKnownCodesAndHidesTechnicalText)
{
    const QString expected = GetParam().expected.isEmpty() ? defaultUserFacingFallback() : GetParam().expected;
    EXPECT_EQ(userFacingErrorText(GetParam().input), expected) << GetParam().input.toStdString();
}

QString api(int status, const QString& message)
{
    return TolvaneApiException(status, message).toString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UserFacingErrorTextTest,
    ::testing::Values(
        TextCase{QString(), QString()}, TextCase{QStringLiteral("   "), QString()},
        TextCase{api(503, QStringLiteral("backend_binding_unavailable")), QString()},
        TextCase{api(0, QStringLiteral("network_error")), kNoConnection},
        TextCase{api(403, QStringLiteral("Канал закрыт автором.")), QStringLiteral("Канал закрыт автором.")},
        TextCase{QStringLiteral("FORBIDDEN"), QStringLiteral("Для этого действия недостаточно прав.")},
        TextCase{QStringLiteral("this is forbidden here"), QStringLiteral("this is forbidden here")},
        TextCase{api(403, QStringLiteral("live_stream_forbidden")), QStringLiteral("Этот эфир доступен только выбранной аудитории.")},
        TextCase{QStringLiteral("microphone_permission_denied"),
                 QStringLiteral("Доступ не разрешён. Проверьте разрешения приложения в настройках устройства.")},
        TextCase{QStringLiteral("recipient_e2ee_v4_not_ready"), QStringLiteral("Собеседник ещё не подключил защищённые чаты на своём устройстве.")},
        TextCase{QStringLiteral("e2ee_v4_not_ready"),
                 QStringLiteral("Защищённые чаты ещё настраиваются на этом устройстве. Дождитесь завершения и повторите действие.")},
        TextCase{QStringLiteral("publication_upload_file_too_large"), QStringLiteral("Размер файла превышает 1 ГБ. Выберите файл меньшего размера.")},
        TextCase{QStringLiteral("Response is too large"),
                 QStringLiteral("Размер файла превышает допустимый предел. Для новых файлов — не более 1 ГБ.")},
        TextCase{api(0, QStringLiteral("html_response")), QStringLiteral("Этот раздел временно недоступен. Попробуйте немного позже.")},
        TextCase{QStringLiteral("status 502 from upstream"), QStringLiteral("Сервис временно недоступен. Попробуйте позже.")},
        TextCase{QStringLiteral("status 5022"), QStringLiteral("status 5022")},
        TextCase{QStringLiteral("Ошибка сервера"), QStringLiteral("Ошибка сервера")},
        TextCase{QString(220, u'я'), QString(220, u'я')}, TextCase{QString(221, u'я'), QString()},
        TextCase{QStringLiteral("Не открыть C:\\Users\\me\\file.txt"), QString()},
        TextCase{QStringLiteral("see https://example.org/x"), QString()},
        TextCase{QStringLiteral("Ошибка\n    at main.dart:12"), QString()},
        TextCase{QStringLiteral("<html><body>Bad</body></html>"), QStringLiteral("Этот раздел временно недоступен. Попробуйте немного позже.")},
        TextCase{QStringLiteral("<b>x</b>"), QString()}, TextCase{QStringLiteral("{\"detail\":\"x\"}"), QString()},
        TextCase{QStringLiteral("[1, 2]"), QString()}, TextCase{QStringLiteral("StateError: broken"), QString()},
        TextCase{QStringLiteral("unknown_code_here"), QString()},
        TextCase{FormatError(QStringLiteral("Invalid route id")).toString(), QString()},
        TextCase{TimeoutError(QStringLiteral("JSON request deadline exceeded"), 3'000'000).toString(), kTooSlow},
        TextCase{QStringLiteral("Unauthorized"), QStringLiteral("Сессия завершилась. Войдите в аккаунт ещё раз.")}));

TEST(UserFacingError, CallerFallbackAndExceptionForms)
{
    const QString fallback = QStringLiteral("Не удалось загрузить ленту.");
    EXPECT_EQ(userFacingError(std::exception_ptr(), fallback), fallback);
    EXPECT_EQ(userFacingError(std::make_exception_ptr(StateError(QStringLiteral("x"))), fallback), QStringLiteral("Bad state: x"));
    EXPECT_EQ(userFacingError(std::make_exception_ptr(TolvaneApiException(0, QStringLiteral("network_timeout")))), kTooSlow);
    EXPECT_EQ(userFacingError(std::make_exception_ptr(42), fallback), fallback);
}

// The real Qt stack's failures reach the user as the connection texts.
class UserFacingNetworkErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::networkIsolated()) {
            GTEST_SKIP() << test::isolationSkipReason();
        }
    }

    static QString failureOf(const QString& url)
    {
        QtHttpClient client{HttpClientOptions{}};
        std::exception_ptr error;
        QCoro::waitFor([](QtHttpClient* c, QString u, std::exception_ptr* out) -> QCoro::Task<void> {
            try {
                std::shared_ptr<HttpRequest> request = co_await c->open(QByteArray("GET"), QUrl(u));
                (void)co_await request->send();
            } catch (...) {
                *out = std::current_exception();
            }
        }(&client, url, &error));
        return error ? userFacingError(error) : QStringLiteral("no error");
    }
};

TEST_F(UserFacingNetworkErrorTest, RefusedConnectionAndFailedLookup)
{
    // Nothing listens on 127.0.0.1:443 in this test's own namespace.
    EXPECT_EQ(failureOf(QStringLiteral("https://api.vesk.test/api/")), kNoConnection);
    EXPECT_EQ(failureOf(QStringLiteral("https://nowhere.invalid/api/")), kNoConnection);
}

} // namespace
} // namespace vesk
