#include "core/live/donor_speech_errors.h"

namespace vesk {

DonorSpeechCancelled::DonorSpeechCancelled() : CancelledError(QStringLiteral("donor speech")) {}

QString DonorSpeechCancelled::toString() const
{
    return QStringLiteral("DonorSpeechCancelled");
}

DonorSpeechFailure::DonorSpeechFailure(QString code, int status) : VeskError(std::move(code)), m_status(status) {}

QString DonorSpeechFailure::toString() const
{
    return QStringLiteral("DonorSpeechFailure(") + QString::number(m_status) + QStringLiteral("): ") + message();
}

} // namespace vesk
