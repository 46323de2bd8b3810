#include "shared/chrome/action_feedback_state.h"

namespace vesk {

void ActionFeedbackState::pointerDown(int id)
{
    m_pressed.insert(id);
    Q_EMIT changed();
}

void ActionFeedbackState::pointerUp(int id)
{
    m_pressed.remove(id);
    Q_EMIT changed();
}

void ActionFeedbackState::pointerCancel(int id)
{
    pointerUp(id);
}

void ActionFeedbackState::setAnimationsEnabled(bool enabled)
{
    if (m_animations != enabled) {
        m_animations = enabled;
        Q_EMIT changed();
    }
}

int ActionFeedbackState::duration() const
{
    if (!m_animations) {
        return 0;
    }
    return pressed() ? 80 : 130;
}

} // namespace vesk
