#pragma once

#include <QString>

#include <memory>

namespace vesk {

class VeskVoiceCodec;
class VoiceConversionQueue;

// The program-wide pieces of voice conversion, created once by the
// application state and handed to every conversion.
struct VoiceConversionRuntime {
    std::shared_ptr<const VeskVoiceCodec> codec;
    std::shared_ptr<VoiceConversionQueue> queue;

    // The library in programFolder and a fresh queue.
    [[nodiscard]] static VoiceConversionRuntime create(QString programFolder);
};

} // namespace vesk
