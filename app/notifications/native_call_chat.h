#pragma once

#include "core/models/chat_thread.h"

#include <QList>
#include <QString>

#include <optional>

namespace vesk {

// The first inbox thread that the call names: by identifier (also a group's
// "group-" + identifier) or by username against the title, the local title
// and the participants (case and leading "@" ignored).
[[nodiscard]] std::optional<ChatThread> chatForNativeCall(const QList<ChatThread>& inbox, QString threadId,
                                                          QString username);

// A direct chat standing in for a thread the inbox has not loaded yet,
// titled with the caller's username ("Входящий звонок" without one).
[[nodiscard]] ChatThread fallbackChatForNativeCall(QString threadId, QString username);

} // namespace vesk
