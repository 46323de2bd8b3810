#include "core/api/user_facing_error.h"

#include "core/util/errors.h"

#include <QRegularExpression>

#include <vector>

namespace vesk {

namespace {

enum class Test { Contains, Equals, Matches };

struct Probe {
    Test test;
    const char16_t* value;
};

struct Rule {
    std::vector<Probe> probes;
    const char16_t* text;
};

constexpr Probe has(const char16_t* value) { return {Test::Contains, value}; }
constexpr Probe equals(const char16_t* value) { return {Test::Equals, value}; }
constexpr Probe matches(const char16_t* value) { return {Test::Matches, value}; }

const char16_t* const kSecureChatsSettingUp
    = u"Защищённые чаты ещё настраиваются на этом устройстве. Дождитесь завершения и повторите действие.";
const char16_t* const kPeerNotReady = u"Собеседник ещё не подключил защищённые чаты на своём устройстве.";

const std::vector<Rule>& rules()
{
    static const std::vector<Rule> table{
        {{has(u"publication_upload_temporarily_unavailable")},
         u"Загрузка больших публикаций временно недоступна на сервере. Повторите позже — файл не отправлен."},
        {{has(u"publication_upload_file_too_large")}, u"Размер файла превышает 1 ГБ. Выберите файл меньшего размера."},
        {{has(u"upload_preparation_pending")},
         u"Файл загружен и ещё обрабатывается. Повторите отправку — загрузка продолжится без повторной передачи файла."},
        {{has(u"upload_preparation_retry")},
         u"Обработка файла временно недоступна. Повторите отправку немного позже — загруженные части сохранены."},
        {{has(u"upload_preparation_failed")},
         u"Не удалось обработать загруженный файл. Повторите отправку; если ошибка повторится, выберите файл заново."},
        {{has(u"upload_part_checksum_mismatch")}, u"Часть файла передалась с ошибкой. Повторите отправку для восстановления загрузки."},
        {{has(u"attachment_upload_interrupted")}, u"Передача файла прервана. Повторите отправку — сохранённая загрузка продолжится."},
        {{has(u"attachment_file_not_found")}, u"Исходный файл больше не доступен на устройстве. Выберите его заново."},
        {{has(u"attachment_empty")}, u"Выбранный файл пуст. Выберите другой файл."},
        {{has(u"insufficient_storage")}, u"На устройстве недостаточно свободного места. Освободите место и повторите."},
        {{has(u"permission_denied")}, u"Доступ не разрешён. Проверьте разрешения приложения в настройках устройства."},
        {{has(u"vesk_messages_disabled")}, u"Веск закрыл личные сообщения."},
        {{has(u"voice_download_incomplete")}, u"Голосовое ещё не загрузилось. Проверьте соединение и повторите воспроизведение."},
        {{has(u"comments_restricted")}, u"Доступ к комментариям ограничен. Срок ограничения указан в профиле."},
        {{has(u"content_forwarding_disabled")}, u"Автор запретил пересылку этого материала."},
        {{has(u"invalid_story_repost")}, u"Не удалось прикрепить публикацию к истории. Выберите её заново."},
        {{has(u"encrypted_attachment_replace_requires_resend")},
         u"Защищённое вложение нельзя подменить. Удалите сообщение и отправьте новое."},
        {{has(u"ciphertext_and_iv_required"), has(u"cloud_chat_plaintext_required"),
          has(u"secret_chat_encrypted_payload_required"), has(u"signed_e2ee_bundle_required"), has(u"e2ee_v4_required")},
         u"Не удалось изменить сообщение. Обновите чат и попробуйте ещё раз."},
        {{has(u"existing_device_sync_required"), has(u"e2ee_v4_recovery_required")},
         u"Подтвердите это устройство с уже доверенного устройства в разделе «Безопасность»."},
        {{has(u"e2ee_secure_storage_persistence_failed")},
         u"Не удалось безопасно сохранить ключи на устройстве. Разблокируйте его, обновите VESK и повторите настройку."},
        {{has(u"sender_secure_chat_not_ready"), has(u"sender_e2ee_v4_device_not_registered"),
          has(u"secret_chat_local_device_not_ready"), has(u"device_registration_not_confirmed")},
         kSecureChatsSettingUp},
        {{has(u"recipient_e2ee_v4_not_ready")}, kPeerNotReady},
        {{has(u"e2ee_v4_not_ready")}, kSecureChatsSettingUp},
        {{has(u"account_session_required"), has(u"account_session_revoked")},
         u"Сессия этого устройства устарела. Войдите в аккаунт ещё раз, чтобы подключить секретные чаты."},
        {{has(u"recipient_secure_chat_not_ready"), has(u"recipient_e2ee_not_ready"),
          has(u"secret_chat_peer_device_not_ready"), has(u"call_e2ee_key_missing")},
         kPeerNotReady},
        {{has(u"secret_chat_invitation_required"), has(u"secret_chat_invitation_requires_cloud_thread")},
         u"Начните секретный чат приглашением из обычного диалога."},
        {{has(u"secret_chat_invitation_pending_from_peer")}, u"Собеседник уже отправил предложение. Ответьте на него в переписке."},
        {{has(u"secret_chat_invitation_expired")}, u"Срок предложения истёк. Отправьте новое приглашение."},
        {{has(u"secret_chat_invitation_declined")}, u"Предложение уже отклонено."},
        {{has(u"secret_chat_invitation_recipient_required")}, u"Ответить на предложение может только получатель."},
        {{has(u"secret_chat_invitation_action_invalid"), has(u"secret_chat_invitation_invalid")},
         u"Предложение недоступно. Обновите переписку."},
        {{has(u"group_member_limit_reached")}, u"В беседе уже максимальное число участников."},
        {{has(u"invite_link_inactive")}, u"Ссылка-приглашение больше не действует."},
        {{has(u"live_stream_forbidden")}, u"Этот эфир доступен только выбранной аудитории."},
        {{has(u"network_timeout"), has(u"timed out"), has(u"timeout")},
         u"Сервер отвечает слишком долго. Проверьте соединение и повторите."},
        {{has(u"network_error"), has(u"socketexception"), has(u"failed host lookup"), has(u"connection refused")},
         u"Нет соединения с сервером Vesk. Проверьте интернет и повторите."},
        {{has(u"html_response"), has(u"<html"), has(u"<!doctype"), has(u"server_not_supported")},
         u"Этот раздел временно недоступен. Попробуйте немного позже."},
        {{has(u"too many requests"), has(u"rate_limited"), has(u"status 429")},
         u"Слишком много попыток. Подождите немного и повторите."},
        {{has(u"status 401"), has(u"authentication credentials"), equals(u"unauthorized")},
         u"Сессия завершилась. Войдите в аккаунт ещё раз."},
        {{has(u"status 403"), equals(u"forbidden")}, u"Для этого действия недостаточно прав."},
        {{has(u"status 404"), equals(u"not_found")}, u"Материал или раздел больше недоступен."},
        {{has(u"status 409"), has(u"version_conflict")}, u"Данные уже изменились. Обновите экран и повторите."},
        {{has(u"image_too_large")},
         u"Не удалось подготовить изображение для просмотра в чате. Отправьте оригинал как файл (до 1 ГБ)."},
        {{has(u"voice_too_large")},
         u"Голосовое слишком велико для встроенного проигрывателя. Отправьте запись как файл (до 1 ГБ)."},
        {{has(u"too large"), has(u"too_large"), has(u"status 413")},
         u"Размер файла превышает допустимый предел. Для новых файлов — не более 1 ГБ."},
        {{matches(u"\\bstatus 5\\d\\d\\b"), has(u"internal server error")}, u"Сервис временно недоступен. Попробуйте позже."},
    };
    return table;
}

bool holds(const Probe& probe, const QString& key)
{
    const QString value = QString::fromUtf16(probe.value);
    switch (probe.test) {
    case Test::Contains:
        return key.contains(value);
    case Test::Equals:
        return key == value;
    case Test::Matches:
        return QRegularExpression(value).match(key).hasMatch();
    }
    return false;
}

bool looksTechnical(const QString& message, const QString& key)
{
    static const QRegularExpression pathLike(
        QStringLiteral("(^|\\s)(package:|file:|https?://|[A-Za-z]:\\\\|/data/user/|/Users/)"));
    static const QRegularExpression snakeCode(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9]*(?:_[a-z0-9]+)+")));
    static const QRegularExpression className(QStringLiteral("^[A-Za-z][A-Za-z0-9]*(Exception|Error)(:|$)"));

    return key.startsWith(u"exception:") || key.startsWith(u"typeerror:") || key.startsWith(u"formatexception:")
        || (message.startsWith(u'{') && message.endsWith(u'}')) || message.size() > 220
        || message.contains(u'\n') || message.contains(u'\r') || pathLike.match(message).hasMatch()
        || snakeCode.match(key).hasMatch() || className.match(message).hasMatch()
        || (message.startsWith(u'<') && message.endsWith(u'>'))
        || (message.startsWith(u'[') && message.endsWith(u']'));
}

} // namespace

QString defaultUserFacingFallback()
{
    return QStringLiteral("Не удалось выполнить действие. Попробуйте ещё раз.");
}

QString errorTextForm(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const VeskError*>(&error)) {
        return own->toString();
    }
    return QString::fromUtf8(error.what());
}

QString userFacingErrorText(const QString& text, const QString& fallback)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return fallback;
    }
    static const QRegularExpression prefix(QStringLiteral("^TolvaneApiException\\(\\d+\\):\\s*"));
    QString message = trimmed;
    const QRegularExpressionMatch match = prefix.match(message);
    if (match.hasMatch()) {
        message.remove(match.capturedStart(), match.capturedLength());
    }
    const QString key = message.toLower();
    for (const Rule& rule : rules()) {
        for (const Probe& probe : rule.probes) {
            if (holds(probe, key)) {
                return QString::fromUtf16(rule.text);
            }
        }
    }
    if (looksTechnical(message, key)) {
        return fallback;
    }
    return message;
}

QString userFacingError(const std::exception& error, const QString& fallback)
{
    return userFacingErrorText(errorTextForm(error), fallback);
}

QString userFacingError(const std::exception_ptr& error, const QString& fallback)
{
    if (!error) {
        return fallback;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return userFacingError(caught, fallback);
    } catch (...) {
        return fallback;
    }
}

} // namespace vesk
