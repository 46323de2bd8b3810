#pragma once

#include <QString>
#include <QVariant>

namespace vesk {
class VeskEngine;
}

namespace vesk::test {

// How a call on one of vesk's channels ended, seen from app's side.
struct ChannelAnswer {
    enum class Kind { Success, Error, NotImplemented, Unfinished, OtherFailure };
    Kind kind = Kind::Unfinished;
    QVariant value;
    QString code;
    QString message;
    QVariant details;
};

// Invokes method on channel through the engine's messenger and runs the
// event loop until the answer arrives (at most 5 s).
[[nodiscard]] ChannelAnswer callChannel(VeskEngine& engine, const QString& channel, const QString& method,
                                        const QVariant& argument = {});

} // namespace vesk::test
