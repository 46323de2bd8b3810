#include "tests/vesk_voice_codec/binding/binding_test_support.h"

#include "tests/support/test_build_paths.h"
#include "tests/vesk_voice_codec/support/voice_test_files.h"


namespace vesk::test {

QString builtProgramFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("VESK_BIN_DIR");
    return fromEnvironment.isEmpty() ? buildProgramFolder() : fromEnvironment;
}

QCoro::Task<void> ScriptedVoiceCodecEngine::decode(QString input, QString output) const
{
    ++decodeCalls;
    if (const std::shared_ptr<OneShot<void>> gate = hold) {
        co_await gate->wait();
    }
    if (onDecode) {
        onDecode(input, output);
    } else {
        writeBytes(output, pcmWav(48000, 1, std::vector<int16_t>(480, 0)));
    }
    co_return;
}

} // namespace vesk::test
