#include "tests/vesk_voice_codec/binding/binding_test_support.h"

#include "tests/vesk_voice_codec/support/voice_test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace vesk::test {

QString builtProgramFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("VESK_BIN_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(VESK_BUILT_BIN_DIR) : fromEnvironment;
}

QCoro::Task<std::optional<QString>> FakeChatCrypto::createTemporaryPlaintextFile(QString extension, qint64 captured)
{
    extensions.append(extension);
    if (refuseAllocation || captured != generation) {
        co_return std::nullopt;
    }
    const QString name = QStringLiteral("vesk-chat-clear-")
        + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".") + extension;
    const QString file = QDir(m_folder).filePath(name);
    allocated.append(file);
    co_return file;
}

bool FakeChatCrypto::trackTemporaryPlaintext(QString file, qint64 captured)
{
    if (captured != generation || QFileInfo(file).absolutePath() != QFileInfo(m_folder).absoluteFilePath()) {
        QFile::remove(file);
        return false;
    }
    tracked.append(file);
    return true;
}

QCoro::Task<void> FakeChatCrypto::discardTemporaryPlaintext(QString file)
{
    discarded.append(file);
    QFile::remove(file);
    co_return;
}

QCoro::Task<void> ScriptedVoiceCodecEngine::decode(QString input, QString output) const
{
    ++decodeCalls;
    if (onDecode) {
        onDecode(input, output);
    } else {
        writeBytes(output, pcmWav(48000, 1, std::vector<int16_t>(480, 0)));
    }
    co_return;
}

} // namespace vesk::test
