#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <memory>

namespace vesk {

class VeskVoiceCodec;

// What playback preparation needs of a voice codec.
class VoiceCodecEngine {
public:
    virtual ~VoiceCodecEngine();

    [[nodiscard]] virtual bool available() const = 0;
    [[nodiscard]] virtual QCoro::Task<void> decode(QString input, QString output) const = 0;
};

// The engine backed by the loaded library.
class NativeVoiceCodecEngine final : public VoiceCodecEngine {
public:
    explicit NativeVoiceCodecEngine(std::shared_ptr<const VeskVoiceCodec> codec);

    [[nodiscard]] bool available() const override;
    [[nodiscard]] QCoro::Task<void> decode(QString input, QString output) const override;

private:
    std::shared_ptr<const VeskVoiceCodec> m_codec;
};

} // namespace vesk
