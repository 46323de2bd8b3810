#include "native_call_chat.h"

namespace vesk {

namespace {

QString withoutLeadingAt(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char('@')) {
        ++start;
    }
    return text.mid(start);
}

} // namespace

std::optional<ChatThread> chatForNativeCall(const QList<ChatThread>& inbox, QString threadId, QString username)
{
    const QString id = threadId.trimmed();
    const QString name = withoutLeadingAt(username).trimmed().toLower();
    for (const ChatThread& thread : inbox) {
        if (!id.isEmpty() && (thread.id() == id || thread.id() == QStringLiteral("group-") + id)) {
            return thread;
        }
        if (name.isEmpty()) {
            continue;
        }
        const QString localTitle = thread.localTitle().trimmed().isEmpty() ? thread.title() : thread.localTitle();
        if (name == thread.title().toLower() || name == localTitle.toLower()) {
            return thread;
        }
        for (const TolvaneUser& participant : thread.participants()) {
            if (name == withoutLeadingAt(participant.username()).toLower()) {
                return thread;
            }
        }
    }
    return std::nullopt;
}

ChatThread fallbackChatForNativeCall(QString threadId, QString username)
{
    ChatThread::Fields fields;
    fields.id = std::move(threadId);
    fields.title = withoutLeadingAt(username).trimmed();
    if (fields.title.isEmpty()) {
        fields.title = QStringLiteral("Входящий звонок");
    }
    fields.subtitle = QStringLiteral("Входящий звонок");
    fields.accentColor = 0xFF536DFE;
    fields.isGroup = false;
    fields.secretChatReady = true;
    return ChatThread(std::move(fields));
}

} // namespace vesk
