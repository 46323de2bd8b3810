// Driving binding coroutines to their end in tests, and fakes of the chat
// services that playback preparation uses.
#pragma once

#include "core/util/async/one_shot.h"
#include "core/util/errors.h"
#include "vesk_voice_codec/binding/chat_voice_services.h"
#include "vesk_voice_codec/binding/voice_codec_engine.h"
#include "vesk_voice_codec/binding/voice_codec_exception.h"

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <exception>
#include <ostream>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// Readable QString values in test failures.
inline void PrintTo(const QString& value, std::ostream* out)
{
    *out << '"' << value.toStdString() << '"';
}

namespace vesk::test {

// The program folder holding the built library.
[[nodiscard]] QString builtProgramFolder();

template<typename T>
struct Outcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool finished = false;
    std::optional<Value> value;
    std::exception_ptr error;

    [[nodiscard]] bool succeeded() const { return finished && value.has_value(); }
    // The text of a VeskError the task ended with, or "".
    [[nodiscard]] QString errorText() const
    {
        if (!error) {
            return {};
        }
        try {
            std::rethrow_exception(error);
        } catch (const VeskError& e) {
            return e.message();
        } catch (...) {
            return QStringLiteral("<foreign exception>");
        }
    }
    // The library status of a VoiceCodecException, or -1.
    [[nodiscard]] int codecStatus() const
    {
        if (!error) {
            return -1;
        }
        try {
            std::rethrow_exception(error);
        } catch (const VoiceCodecException& e) {
            return e.code();
        } catch (...) {
            return -1;
        }
    }
    [[nodiscard]] bool isStateError() const { return is<StateError>(); }
    [[nodiscard]] bool isFormatError() const { return is<FormatError>(); }

private:
    template<typename E>
    bool is() const
    {
        if (!error) {
            return false;
        }
        try {
            std::rethrow_exception(error);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

namespace detail {

template<typename T>
QCoro::Task<void> captureInto(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value.emplace();
        } else {
            out->value.emplace(co_await task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->finished = true;
}

} // namespace detail

// Starts watching a task; poll it with settle().
template<typename T>
[[nodiscard]] std::shared_ptr<Outcome<T>> watch(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    detail::captureInto(std::move(task), out);
    return out;
}

// Runs the event loop until done() or the time-out.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop until the task ends (its error kept, unlike QCoro::waitFor).
template<typename T>
Outcome<T> finish(QCoro::Task<T> task, int timeoutMs = 60000)
{
    const auto out = watch(std::move(task));
    runUntil([&] { return out->finished; }, timeoutMs);
    return *out;
}

class FakeAttachmentCache final : public ChatAttachmentCacheInterface {
public:
    void registerTemporaryPlaintext(QString accountId, QString file) override
    {
        registered.append({std::move(accountId), std::move(file)});
    }

    QList<std::pair<QString, QString>> registered;
};

// An engine whose availability and decode the test decides.
class ScriptedVoiceCodecEngine final : public VoiceCodecEngine {
public:
    [[nodiscard]] bool available() const override { return isAvailable; }
    [[nodiscard]] QCoro::Task<void> decode(QString input, QString output) const override;

    bool isAvailable = true;
    // Runs in place of a decoder; by default writes a small WAV to output.
    std::function<void(const QString& input, const QString& output)> onDecode;
    // When set, each decode waits for it first.
    std::shared_ptr<OneShot<void>> hold;
    mutable int decodeCalls = 0;
};

} // namespace vesk::test
