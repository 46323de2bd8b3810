#include "shared/navigation/ui_keys.h"

namespace vesk {

QString ui_keys::splitView(const QString& storageKey, SplitViewPart part)
{
    const char16_t* suffix = u"";
    switch (part) {
    case SplitViewPart::LeadingPane:
        suffix = u"-leading-pane";
        break;
    case SplitViewPart::Divider:
        suffix = u"-divider";
        break;
    case SplitViewPart::DividerFocus:
        suffix = u"-divider-focus";
        break;
    case SplitViewPart::DividerMouseRegion:
        suffix = u"-divider-mouse-region";
        break;
    case SplitViewPart::DividerLine:
        suffix = u"-divider-line";
        break;
    case SplitViewPart::TrailingPane:
        suffix = u"-trailing-pane";
        break;
    }
    return storageKey + QString::fromUtf16(suffix);
}

QString ui_keys::editorExitAction(const QString& action)
{
    return QStringLiteral("editor-exit-") + action;
}

QString UiKeys::splitView(const QString& storageKey, const QString& part) const
{
    return storageKey + u'-' + part;
}

QString UiKeys::editorExitAction(const QString& action) const
{
    return ui_keys::editorExitAction(action);
}

} // namespace vesk
