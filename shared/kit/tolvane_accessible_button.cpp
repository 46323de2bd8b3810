#include "shared/kit/tolvane_accessible_button.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QPointer>
#include <QQuickWindow>

namespace vesk {
namespace {

class ButtonAccessible final : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit ButtonAccessible(TolvaneAccessibleButton* item) : QAccessibleObject(item), m_item(item) {}

    [[nodiscard]] QWindow* window() const override { return m_item ? m_item->window() : nullptr; }
    [[nodiscard]] QAccessibleInterface* parent() const override
    {
        if (!m_item) {
            return nullptr;
        }
        if (QQuickItem* parentItem = m_item->parentItem()) {
            return QAccessible::queryAccessibleInterface(parentItem);
        }
        return m_item->window() ? QAccessible::queryAccessibleInterface(m_item->window()) : nullptr;
    }
    // The content is part of the button, not read apart.
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (!m_item) {
            return {};
        }
        if (kind == QAccessible::Name) {
            return m_item->accessibleName();
        }
        return kind == QAccessible::Description ? m_item->accessibleDescription() : QString();
    }
    [[nodiscard]] QRect rect() const override
    {
        if (!m_item || !m_item->window()) {
            return {};
        }
        const QRectF scene = m_item->mapRectToScene(QRectF(0, 0, m_item->width(), m_item->height()));
        return QRect(m_item->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
    [[nodiscard]] QAccessible::Role role() const override
    {
        switch (m_item ? m_item->accessibleKind() : TolvaneAccessibleButton::Kind::Button) {
        case TolvaneAccessibleButton::Kind::CheckBox:
            return QAccessible::CheckBox;
        case TolvaneAccessibleButton::Kind::RadioButton:
            return QAccessible::RadioButton;
        case TolvaneAccessibleButton::Kind::Button:
            break;
        }
        return QAccessible::Button;
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_item) {
            state.invalid = true;
            return state;
        }
        state.disabled = !m_item->isEnabled();
        state.invisible = !m_item->isVisible() || !m_item->window() || !m_item->window()->isVisible();
        state.focusable = m_item->activeFocusOnTab();
        state.focused = m_item->hasActiveFocus();
        state.selected = m_item->accessibleSelected();
        state.checkable = m_item->accessibleKind() != TolvaneAccessibleButton::Kind::Button;
        state.checked = m_item->accessibleChecked();
        state.expandable = m_item->accessibleExpandable();
        state.expanded = m_item->accessibleExpandable() && m_item->accessibleExpanded();
        state.collapsed = m_item->accessibleExpandable() && !m_item->accessibleExpanded();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    [[nodiscard]] QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (m_item && action == pressAction() && m_item->isEnabled()) {
            Q_EMIT m_item->pressRequested();
        }
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TolvaneAccessibleButton> m_item;
};

// Matched by type, not by class name: QML components built on the item
// have class names of their own.
QAccessibleInterface* buttonFactory(const QString&, QObject* object)
{
    if (auto* item = qobject_cast<TolvaneAccessibleButton*>(object)) {
        return new ButtonAccessible(item);
    }
    return nullptr;
}

void announce(QObject* item, QAccessible::State changes)
{
    if (QAccessible::isActive()) {
        QAccessibleStateChangeEvent event(item, changes);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace

TolvaneAccessibleButton::TolvaneAccessibleButton(QQuickItem* parent) : QQuickItem(parent)
{
    // Factories are asked newest first, so this one answers before Qt Quick's.
    static const bool installed = [] {
        QAccessible::installFactory(buttonFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

TolvaneAccessibleButton::~TolvaneAccessibleButton() = default;

void TolvaneAccessibleButton::setAccessibleName(const QString& name)
{
    if (m_name != name) {
        m_name = name;
        Q_EMIT accessibilityChanged();
        if (QAccessible::isActive()) {
            QAccessibleEvent event(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void TolvaneAccessibleButton::setAccessibleDescription(const QString& description)
{
    if (m_description != description) {
        m_description = description;
        Q_EMIT accessibilityChanged();
    }
}

void TolvaneAccessibleButton::setAccessibleKind(Kind kind)
{
    if (m_kind != kind) {
        m_kind = kind;
        Q_EMIT accessibilityChanged();
    }
}

void TolvaneAccessibleButton::changeState(bool& field, bool value, bool announceExpanded)
{
    if (field == value) {
        return;
    }
    field = value;
    Q_EMIT accessibilityChanged();
    QAccessible::State changes;
    if (announceExpanded) {
        changes.expanded = true;
        changes.collapsed = true;
    } else {
        changes.selected = true;
        changes.checked = true;
    }
    announce(this, changes);
}

void TolvaneAccessibleButton::setAccessibleSelected(bool selected)
{
    changeState(m_selected, selected, false);
}

void TolvaneAccessibleButton::setAccessibleChecked(bool checked)
{
    changeState(m_checked, checked, false);
}

void TolvaneAccessibleButton::setAccessibleExpandable(bool expandable)
{
    changeState(m_expandable, expandable, true);
}

void TolvaneAccessibleButton::setAccessibleExpanded(bool expanded)
{
    changeState(m_expanded, expanded, true);
}

void TolvaneAccessibleButton::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemEnabledHasChanged) {
        QAccessible::State changes;
        changes.disabled = true;
        announce(this, changes);
    }
}

} // namespace vesk
