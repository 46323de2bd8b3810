#include "features/shell/shell_sections.h"

#include "shared/theme/tolvane_palette.h"

namespace vesk {

const QList<ShellSection>& shellSections()
{
    // Constants, made on first use.
    static const QList<ShellSection> sections{
        {QStringLiteral("feed"), QStringLiteral("Лента"), QStringLiteral("home"), 760, 0, std::nullopt},
        {QStringLiteral("catalog"), QStringLiteral("Каталог"), QStringLiteral("travel_explore"), 960, 0, std::nullopt},
        {QStringLiteral("chats"), QStringLiteral("Чаты"), QStringLiteral("chat_bubble_outline"), 1320, 86, std::nullopt},
        {QStringLiteral("clips"), QStringLiteral("Клипы"), QStringLiteral("smart_display"), 620, 0, argb(0xFF050608)},
        {QStringLiteral("profile"), QStringLiteral("Профиль"), QStringLiteral("person_outline"), 760, 0, std::nullopt},
    };
    return sections;
}

int shellChatBadge(const QList<ShellChatUnread>& threads)
{
    int total = 0;
    for (const ShellChatUnread& thread : threads) {
        total += thread.markedUnread && thread.unread == 0 ? 1 : thread.unread;
    }
    return total;
}

QString shellBadgeText(int count)
{
    if (count <= 0) {
        return {};
    }
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QString shellNavButtonLabel(const QString& label, int count)
{
    return count >= 1 ? label + QStringLiteral(", непрочитанных: ") + QString::number(count) : label;
}

} // namespace vesk
