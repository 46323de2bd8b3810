#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The widget keys of the kit (objectNames that automation and tests find),
// one function per key family; QML reads the same through UiKeys.
namespace ui_keys {

// "chat_desktop_list_pane_width_v1" + "-leading-pane", "-divider", ...
enum class SplitViewPart { LeadingPane, Divider, DividerFocus, DividerMouseRegion, DividerLine, TrailingPane };
[[nodiscard]] QString splitView(const QString& storageKey, SplitViewPart part);

inline constexpr char16_t kFloatingFeedToolbar[] = u"floating-feed-toolbar";
inline constexpr char16_t kFeedSourceMenuToggle[] = u"feed-source-menu-toggle";

// The exit dialog's actions: "stay", "discard", "save".
[[nodiscard]] QString editorExitAction(const QString& action);
inline constexpr char16_t kEditorExitDialog[] = u"editor-exit-dialog";

inline constexpr char16_t kSnackBar[] = u"app-snack-bar";
inline constexpr char16_t kSnackBarAction[] = u"app-snack-bar-action";

} // namespace ui_keys

class UiKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString floatingFeedToolbar READ floatingFeedToolbar CONSTANT)
    Q_PROPERTY(QString feedSourceMenuToggle READ feedSourceMenuToggle CONSTANT)
    Q_PROPERTY(QString editorExitDialog READ editorExitDialog CONSTANT)
    Q_PROPERTY(QString snackBar READ snackBar CONSTANT)
    Q_PROPERTY(QString snackBarAction READ snackBarAction CONSTANT)

public:
    using QObject::QObject;

    // part: "leading-pane", "divider", "divider-focus", "divider-mouse-region",
    // "divider-line", "trailing-pane".
    Q_INVOKABLE [[nodiscard]] QString splitView(const QString& storageKey, const QString& part) const;
    Q_INVOKABLE [[nodiscard]] QString editorExitAction(const QString& action) const;

    [[nodiscard]] QString floatingFeedToolbar() const { return QString::fromUtf16(ui_keys::kFloatingFeedToolbar); }
    [[nodiscard]] QString feedSourceMenuToggle() const { return QString::fromUtf16(ui_keys::kFeedSourceMenuToggle); }
    [[nodiscard]] QString editorExitDialog() const { return QString::fromUtf16(ui_keys::kEditorExitDialog); }
    [[nodiscard]] QString snackBar() const { return QString::fromUtf16(ui_keys::kSnackBar); }
    [[nodiscard]] QString snackBarAction() const { return QString::fromUtf16(ui_keys::kSnackBarAction); }
};

} // namespace vesk
