#include "core/media/background_media_pip.h"

#include "engine/method_channel.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk {

namespace {

constexpr qint64 kMicrosPerMs = 1000;

// The answer, or an invalid value for any failure: not implemented on the
// desktop, a platform error, arguments the codec cannot carry.
QCoro::Task<QVariant> invokeQuietly(BinaryMessenger* messenger, QString method, QVariant arguments)
{
    if (messenger == nullptr) {
        co_return QVariant();
    }
    try {
        const MethodChannel channel(QString(BackgroundMediaPip::kChannel), messenger);
        auto call = channel.invokeMethod(std::move(method), std::move(arguments));
        co_return co_await std::move(call);
    } catch (...) {
        co_return QVariant();
    }
}

QVariantMap pipArguments(const QString& url, qint64 positionMicros, double aspectRatio, const QString& title,
                         bool playing)
{
    QVariantMap map;
    map.insert(QStringLiteral("url"), url);
    map.insert(QStringLiteral("positionMs"), positionMicros / kMicrosPerMs);
    map.insert(QStringLiteral("aspectRatio"), BackgroundMediaPip::sentAspectRatio(aspectRatio));
    map.insert(QStringLiteral("title"), title);
    map.insert(QStringLiteral("playing"), playing);
    return map;
}

bool trueAnswer(const QVariant& answer)
{
    return answer.typeId() == QMetaType::Bool && answer.toBool();
}

// Runs one action to its end; a failing handler stays quiet, as the
// platform expects no answer but "done".
QCoro::Task<void> runAction(BackgroundMediaPip::ActionHandler handler, QString action, bool playing, MethodResult result)
{
    try {
        auto running = handler(std::move(action), playing);
        co_await std::move(running);
    } catch (...) {
    }
    result.success();
}

} // namespace

BackgroundMediaPip::BackgroundMediaPip(BinaryMessenger* outbound, BinaryMessenger* inbound)
    : m_outbound(outbound), m_inbound(inbound != nullptr ? inbound : outbound),
      m_self(std::make_shared<BackgroundMediaPip*>(this))
{
}

BackgroundMediaPip::~BackgroundMediaPip()
{
    *m_self = nullptr;
}

double BackgroundMediaPip::sentAspectRatio(double aspectRatio)
{
    return std::isfinite(aspectRatio) && aspectRatio > 0 ? aspectRatio : kDefaultAspectRatio;
}

std::optional<qint64> BackgroundMediaPip::exitPosition(const QVariant& answer)
{
    if (answer.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariant value = answer.toMap().value(QStringLiteral("positionMs"));
    std::optional<qint64> ms;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        ms = value.toLongLong();
        break;
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (std::isfinite(number) && std::abs(number) < 9.0e15) {
            ms = static_cast<qint64>(std::trunc(number));
        }
        break;
    }
    default: {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        if (ok) {
            ms = parsed;
        }
        break;
    }
    }
    // Beyond this the microseconds would overflow.
    if (!ms || *ms < 0 || *ms > std::numeric_limits<qint64>::max() / kMicrosPerMs) {
        return std::nullopt;
    }
    return *ms * kMicrosPerMs;
}

QCoro::Task<bool> BackgroundMediaPip::prepare(bool playing, qint64 positionMicros, QString title, QString url,
                                              double aspectRatio) const
{
    auto call = invokeQuietly(m_outbound, QStringLiteral("preparePip"),
                              pipArguments(url, positionMicros, aspectRatio, title, playing));
    co_return trueAnswer(co_await std::move(call));
}

QCoro::Task<bool> BackgroundMediaPip::enter(qint64 positionMicros, QString title, QString url, double aspectRatio) const
{
    auto call = invokeQuietly(m_outbound, QStringLiteral("enterPip"),
                              pipArguments(url, positionMicros, aspectRatio, title, true));
    co_return trueAnswer(co_await std::move(call));
}

QCoro::Task<std::optional<qint64>> BackgroundMediaPip::exit() const
{
    auto call = invokeQuietly(m_outbound, QStringLiteral("exitPip"), QVariant());
    co_return exitPosition(co_await std::move(call));
}

QCoro::Task<void> BackgroundMediaPip::updatePlaybackState(bool playing, std::optional<qint64> positionMicros,
                                                          std::optional<qint64> durationMicros, QString title) const
{
    QVariantMap map;
    map.insert(QStringLiteral("playing"), playing);
    map.insert(QStringLiteral("title"), title);
    if (positionMicros) {
        map.insert(QStringLiteral("positionMs"), *positionMicros / kMicrosPerMs);
    }
    if (durationMicros) {
        map.insert(QStringLiteral("durationMs"), *durationMicros / kMicrosPerMs);
    }
    auto call = invokeQuietly(m_outbound, QStringLiteral("updatePlaybackState"), map);
    co_await std::move(call);
}

void BackgroundMediaPip::registerActionHandler(const void* owner, ActionHandler handler)
{
    unregisterActionHandler(owner);
    m_handlers.emplace_back(owner, std::move(handler));
    installInbound();
}

void BackgroundMediaPip::unregisterActionHandler(const void* owner)
{
    std::erase_if(m_handlers, [owner](const auto& entry) { return entry.first == owner; });
}

bool BackgroundMediaPip::hasActionHandler(const void* owner) const
{
    return std::any_of(m_handlers.begin(), m_handlers.end(), [owner](const auto& entry) { return entry.first == owner; });
}

void BackgroundMediaPip::installInbound()
{
    if (m_inboundChannel || m_inbound == nullptr) {
        return;
    }
    m_inboundChannel = std::make_unique<MethodChannel>(QString(kChannel), m_inbound);
    m_inboundChannel->setMethodCallHandler([self = m_self](const MethodCall& call, MethodResult result) {
        BackgroundMediaPip* pip = *self;
        if (pip == nullptr || call.method != u"mediaAction") {
            result.success();
            return;
        }
        const QVariantMap arguments = call.arguments.typeId() == QMetaType::QVariantMap ? call.arguments.toMap() : QVariantMap();
        const QVariant action = arguments.value(QStringLiteral("action"));
        const QVariant playing = arguments.value(QStringLiteral("playing"));
        const QString actionText = action.isValid() && !action.isNull() ? action.toString() : QString();
        const bool playingFlag = playing.typeId() == QMetaType::Bool && playing.toBool();
        if (pip->m_handlers.empty()) {
            result.success();
            return;
        }
        // A copy: the owner may unregister while its action runs.
        ActionHandler handler = pip->m_handlers.back().second;
        runAction(std::move(handler), actionText, playingFlag, std::move(result));
    });
}

} // namespace vesk
