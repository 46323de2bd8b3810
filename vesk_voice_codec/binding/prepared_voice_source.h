#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>

namespace vesk {

// What the voice player plays: the caller's own source, or a decoded
// temporary WAV together with the action that deletes it. Copies share one
// state, so the release runs at most once whichever copy closes.
class PreparedVoiceSource {
public:
    using Release = std::function<QCoro::Task<void>()>;

    explicit PreparedVoiceSource(QString uri, Release release = {});

    [[nodiscard]] const QString& uri() const noexcept;
    [[nodiscard]] bool hasRelease() const noexcept;
    [[nodiscard]] bool closed() const noexcept;

    // The first call runs the release; later calls do nothing.
    [[nodiscard]] QCoro::Task<void> close();

private:
    struct State {
        QString uri;
        Release release;
        bool closed = false;
    };
    std::shared_ptr<State> m_state;
};

} // namespace vesk
