#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace vesk {

// The five sections of the shell in index order, which is also the order
// of the buttons and of Ctrl+1 … Ctrl+5.
struct ShellSection {
    QString id;    // key part: "feed", "catalog", "chats", "clips", "profile"
    QString label; // "Лента", …
    QString icon;  // the navigation icon's name
    double maxWidth = 0;      // of its desktop content frame
    double bottomPadding = 0; // under its content in that frame
    std::optional<QColor> background = std::nullopt; // of that frame; the page's when none
};

inline constexpr int kShellSectionCount = 5;
inline constexpr int kFeedSection = 0;
inline constexpr int kCatalogSection = 1;
inline constexpr int kChatsSection = 2;
inline constexpr int kClipsSection = 3;
inline constexpr int kProfileSection = 4;

[[nodiscard]] const QList<ShellSection>& shellSections();

// The chats button's badge: the sum of unread counts, where a thread marked
// unread with no unread messages counts as one.
struct ShellChatUnread {
    int unread = 0;
    bool markedUnread = false;
};
[[nodiscard]] int shellChatBadge(const QList<ShellChatUnread>& threads);
// "" for 0, the count up to 99, "99+" from 100.
[[nodiscard]] QString shellBadgeText(int count);
// The button's accessible label: the section's, with ", непрочитанных: N".
[[nodiscard]] QString shellNavButtonLabel(const QString& label, int count);

} // namespace vesk
