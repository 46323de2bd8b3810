#include "tests/core/crypto/e2ee_test_support.h"

#include "core/api/tolvane_api.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/json/json_writer.h"
#include "core/util/errors.h"

namespace vesk::test {

ChatE2EEV4Boundary AccountSwitch::boundary(qint64 userId, QString sessionId) const
{
    return ChatE2EEV4Boundary{userId, std::move(sessionId), [current = current] { return *current; }};
}

E2eeServiceFixture::E2eeServiceFixture(QString baseUrl)
{
    TolvaneApiOptions options;
    options.baseUrl = std::move(baseUrl);
    api = TolvaneApi::create(options);
    service = std::make_unique<ChatE2EEV4Service>(std::make_shared<TolvaneChatE2EEV4Transport>(api), store, random,
                                                  clock);
}

ChatDeviceKeyMaterial E2eeServiceFixture::newDevice()
{
    const Ed25519KeyPair account = Ed25519KeyPair::generate(random);
    return ChatDeviceKeyMaterial::generate(account, random, clock);
}

QString E2eeServiceFixture::recordOf(const ChatDeviceKeyMaterial& material)
{
    return writeJsonString(material.toJson());
}

QString failureText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const VeskError& error) {
        return error.toString();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("no failure");
}

} // namespace vesk::test
