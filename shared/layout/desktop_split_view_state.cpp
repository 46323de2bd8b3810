#include "shared/layout/desktop_split_view_state.h"

#include "shared/services/preference_values.h"
#include "shared/services/ui_services.h"

#include "core/util/async/spawn.h"

#include <QPointer>

#include <cmath>

namespace vesk {
namespace {

QString pixels(double width)
{
    return QString::number(std::lround(width)) + QStringLiteral(" px");
}

// A number as the preferences hold one: not a bool, not text.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QCoro::Task<void> writeIgnoringFailures(PreferenceValues* store, QString key, double width)
{
    try {
        co_await store->write(std::move(key), width);
    } catch (...) {
        // A width that is not kept is harmless.
    }
}

} // namespace

DesktopSplitViewState::DesktopSplitViewState(QObject* parent)
    : QObject(parent), m_requested(m_bounds.defaultLeadingWidth)
{
}

DesktopSplitViewState::DesktopSplitViewState(QString storageKey, SplitViewBounds bounds, PreferenceValues* store,
                                             const AsyncRuntime* runtime, QObject* parent)
    : QObject(parent), m_storageKey(std::move(storageKey)), m_bounds(bounds), m_store(store), m_runtime(runtime),
      m_requested(bounds.defaultLeadingWidth)
{
}

DesktopSplitViewState::~DesktopSplitViewState() = default;

void DesktopSplitViewState::classBegin() { }

void DesktopSplitViewState::componentComplete()
{
    UiServices* services = UiServices::of(this);
    if (!services) {
        return;
    }
    m_store = &services->preferences();
    m_runtime = &services->asyncRuntime();
    spawn(*m_runtime, restore());
}

QCoro::Task<void> DesktopSplitViewState::restore()
{
    if (!m_store || m_storageKey.isEmpty()) {
        co_return;
    }
    const quint64 generation = ++m_restoreGeneration;
    QPointer<DesktopSplitViewState> self(this);
    PreferenceValues* store = m_store;
    QVariant stored;
    try {
        stored = co_await store->read(m_storageKey);
    } catch (...) {
        co_return;
    }
    if (!self || m_restoreGeneration != generation || m_userAdjusted) {
        co_return;
    }
    if (!isNumber(stored)) {
        co_return;
    }
    const double width = stored.toDouble();
    if (!std::isfinite(width)) {
        co_return;
    }
    // The static bounds; the layout's apply when it is laid out.
    m_requested = clampWidth(width, m_bounds.minLeadingWidth, m_bounds.maxLeadingWidth);
    Q_EMIT changed();
}

void DesktopSplitViewState::setStorageKey(const QString& key)
{
    if (m_storageKey != key) {
        m_storageKey = key;
        Q_EMIT storageKeyChanged();
    }
}

void DesktopSplitViewState::setAvailableWidth(double width)
{
    if (m_availableWidth != width) {
        m_availableWidth = width;
        Q_EMIT changed();
    }
}

void DesktopSplitViewState::setRequested(double width, bool storeIt)
{
    m_userAdjusted = true;
    m_requested = width;
    if (storeIt) {
        store();
    }
    Q_EMIT changed();
}

void DesktopSplitViewState::store()
{
    if (m_store && m_runtime && !m_storageKey.isEmpty()) {
        spawn(*m_runtime, writeIgnoringFailures(m_store, m_storageKey, m_requested));
    }
}

void DesktopSplitViewState::beginDrag()
{
    if (!resizable()) {
        return;
    }
    m_dragging = true;
    // A request outside the bounds snaps to what is shown.
    setRequested(leadingWidth(), false);
}

void DesktopSplitViewState::updateDrag(double deltaX)
{
    if (!m_dragging) {
        return;
    }
    const SplitViewLayout bounds = layout();
    setRequested(clampWidth(m_requested + deltaX, bounds.minimum, bounds.maximum), false);
}

void DesktopSplitViewState::endDrag()
{
    if (!m_dragging) {
        return;
    }
    m_dragging = false;
    store();
    Q_EMIT changed();
}

void DesktopSplitViewState::cancelDrag()
{
    endDrag();
}

bool DesktopSplitViewState::handleKey(int key)
{
    const SplitViewLayout now = layout();
    switch (key) {
    case Qt::Key_Left:
        if (now.canShrink) {
            setRequested(clampWidth(now.leadingWidth - m_bounds.step, now.minimum, now.maximum), true);
        }
        return true;
    case Qt::Key_Right:
        if (now.canGrow) {
            setRequested(clampWidth(now.leadingWidth + m_bounds.step, now.minimum, now.maximum), true);
        }
        return true;
    case Qt::Key_Home:
        setRequested(now.minimum, true);
        return true;
    case Qt::Key_End:
        setRequested(now.maximum, true);
        return true;
    default:
        return false;
    }
}

void DesktopSplitViewState::increase()
{
    const SplitViewLayout now = layout();
    setRequested(clampWidth(now.leadingWidth + m_bounds.step, now.minimum, now.maximum), true);
}

void DesktopSplitViewState::decrease()
{
    const SplitViewLayout now = layout();
    setRequested(clampWidth(now.leadingWidth - m_bounds.step, now.minimum, now.maximum), true);
}

void DesktopSplitViewState::reset()
{
    m_dragging = false;
    setRequested(m_bounds.defaultLeadingWidth, true);
}

void DesktopSplitViewState::setHovered(bool hovered)
{
    if (m_hovered != hovered) {
        m_hovered = hovered;
        Q_EMIT changed();
    }
}

void DesktopSplitViewState::setFocused(bool focused)
{
    if (m_focused != focused) {
        m_focused = focused;
        Q_EMIT changed();
    }
}

double DesktopSplitViewState::fillOpacity() const
{
    if (m_dragging) {
        return 0.12;
    }
    return (m_hovered || m_focused) ? 0.06 : 0.0;
}

QString DesktopSplitViewState::accessibleValue() const
{
    return pixels(leadingWidth());
}

QString DesktopSplitViewState::decreasedValue() const
{
    const SplitViewLayout now = layout();
    return now.canShrink ? pixels(now.shrinkTarget) : QString();
}

QString DesktopSplitViewState::increasedValue() const
{
    const SplitViewLayout now = layout();
    return now.canGrow ? pixels(now.growTarget) : QString();
}

QString DesktopSplitViewState::tooltip() const
{
    return QStringLiteral("Перетащите, чтобы изменить ширину. Двойной щелчок — сбросить");
}

QString DesktopSplitViewState::accessibleLabel() const
{
    return QStringLiteral("Ширина панели разделов");
}

QString DesktopSplitViewState::accessibleHint() const
{
    return QStringLiteral("Перетаскивайте по горизонтали. Двойное нажатие возвращает обычную ширину");
}

} // namespace vesk
