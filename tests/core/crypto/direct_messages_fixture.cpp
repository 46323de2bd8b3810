#include "tests/core/crypto/direct_messages_fixture.h"

#include "core/api/tolvane_api.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_e2ee_v4_ready_result.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "tests/support/network_isolation.h"

#include <QFile>

namespace vesk::test {

DirectDevice::DirectDevice(qint64 userId, const QString& name, quint64 seed, const Clock& clock)
    : userId(userId), token(QStringLiteral("token-of-") + name), session(QStringLiteral("session-of-") + name),
      random(seed)
{
    TolvaneApiOptions options;
    options.baseUrl = QStringLiteral("https://api.vesk.test/api");
    options.requestTimeoutMicros = 5'000'000;
    api = TolvaneApi::create(options);
    api->setToken(token);
    service = std::make_unique<ChatE2EEV4Service>(std::make_shared<TolvaneChatE2EEV4Transport>(api), store, random,
                                                  clock, keyTransparencyReleaseKey(), &runtime);
}

std::function<bool()> DirectDevice::isCurrent() const
{
    return [current = account.current] { return *current; };
}

ChatDeviceKeyMaterial DirectDevice::keySet() const
{
    const QString text = store->values.value(ChatE2EEV4Service::deviceKey(boundary()));
    return ChatDeviceKeyMaterial::fromJson(parseJson(text.toUtf8()).toObject());
}

QHash<QString, QString> DirectDevice::messageEntries() const
{
    QHash<QString, QString> entries = store->values;
    entries.removeIf([](const QHash<QString, QString>::iterator it) {
        return it.key().contains(u":transparency:") || it.key().contains(u":peer:");
    });
    return entries;
}

void DirectMessagesTest::SetUp()
{
    if (!networkIsolated()) {
        GTEST_SKIP() << isolationSkipReason();
    }
    ASSERT_TRUE(fake.start()) << fake.errorString().toStdString();
    QFile seed(qEnvironmentVariable("VESK_SOURCE_DIR") + QStringLiteral("/tests/core/crypto/keys/kt_release_seed.txt"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    endpoints.transparencySignerSeed = QByteArray::fromHex(seed.readAll().trimmed());
    a1 = addDevice(kUserA, QStringLiteral("a1"));
    b1 = addDevice(kUserB, QStringLiteral("b1"));
    a2 = addDevice(kUserA, QStringLiteral("a2"), a1.get());
    ASSERT_FALSE(a1->deviceId.isEmpty());
    ASSERT_FALSE(a2->deviceId.isEmpty());
    ASSERT_FALSE(b1->deviceId.isEmpty());
}

std::unique_ptr<DirectDevice> DirectMessagesTest::addDevice(qint64 userId, const QString& name, DirectDevice* sibling)
{
    auto device = std::make_unique<DirectDevice>(userId, name, m_nextSeed++, clock);
    endpoints.bindToken(device->token, userId);
    ChatE2EEV4ReadyResult ready;
    const QString failure = failureText([&] {
        if (sibling) {
            const QString code =
                sibling->store->values.value(ChatE2EEV4Service::recoveryPendingKey(sibling->boundary()));
            ready = blockingWait(device->service->recoverDevice(device->isCurrent(), code, device->session, userId));
        } else {
            ready = blockingWait(device->service->ensureReady(device->isCurrent(), device->session, userId));
        }
    });
    EXPECT_EQ(failure, QStringLiteral("no failure")) << name.toStdString();
    EXPECT_TRUE(ready.ready) << name.toStdString();
    device->deviceId = ready.deviceId;
    return device;
}

ChatE2EEV4DirectBodyRequest DirectMessagesTest::request(DirectDevice& from, qint64 to,
                                                        const QString& clientMessageId, const QString& text,
                                                        const QString& thread) const
{
    return ChatE2EEV4DirectBodyRequest{
        .clientMessageId = clientMessageId,
        .isCurrent = from.isCurrent(),
        .messageType = QStringLiteral("text"),
        .plaintext = text,
        .recipientUserId = to,
        .sessionId = from.session,
        .threadId = thread,
        .userId = from.userId,
    };
}

JsonObject DirectMessagesTest::send(DirectDevice& from, qint64 to, const QString& clientMessageId,
                                    const QString& text, const QString& thread)
{
    JsonObject body;
    const QString failure = failureText(
        [&] { body = blockingWait(from.service->encryptedDirectBody(request(from, to, clientMessageId, text, thread))); });
    EXPECT_EQ(failure, QStringLiteral("no failure"));
    return body;
}

ChatE2EEV4ReceivedDirectMessage DirectMessagesTest::received(DirectDevice& at, const JsonObject& body,
                                                             qint64 senderUserId, const QString& thread) const
{
    const JsonObject bundle = body.value(u"e2ee_bundle").toObject();
    const bool own = senderUserId == at.userId;
    return ChatE2EEV4ReceivedDirectMessage{
        .bundle = bundle,
        .clientMessageId = body.value(u"client_message_id").toString(),
        .isCurrent = at.isCurrent(),
        .ownMessage = own,
        .messageType = QStringLiteral("text"),
        .recipientUserId = bundle.value(u"recipient_user_id").toInt(),
        .senderUserId = senderUserId,
        .sessionId = at.session,
        .threadId = thread,
        .userId = at.userId,
    };
}

QString DirectMessagesTest::receive(DirectDevice& at, const JsonObject& body, qint64 senderUserId,
                                    const QString& thread)
{
    return receive(at, received(at, body, senderUserId, thread));
}

QString DirectMessagesTest::receive(DirectDevice& at, ChatE2EEV4ReceivedDirectMessage message)
{
    std::optional<QString> text;
    const QString failure =
        failureText([&] { text = blockingWait(at.service->decryptDirectMessage(std::move(message))); });
    if (failure != u"no failure") {
        return failure;
    }
    return text.value_or(QStringLiteral("none"));
}

JsonObject envelopeEntry(const JsonObject& body, const QString& deviceId)
{
    const JsonObject bundle = body.value(u"e2ee_bundle").toObject();
    for (const char16_t* side : {u"recipient_envelopes", u"sender_sync_envelopes"}) {
        const JsonObject envelopes = bundle.value(QStringView(side)).toObject();
        if (envelopes.contains(deviceId)) {
            return envelopes.value(deviceId).toObject();
        }
    }
    return {};
}

QString entrySession(const JsonObject& entry)
{
    return entry.value(u"ratchet").toObject().value(u"session_id").toString();
}

qint64 entryNumber(const JsonObject& entry)
{
    return entry.value(u"ratchet").toObject().value(u"header").toObject().value(u"n").toInt();
}

} // namespace vesk::test
