#include "shared/chrome/scroll_run.h"

namespace vesk {
namespace {

int signOf(double value)
{
    return (value > 0) - (value < 0);
}

} // namespace

double ScrollRun::add(double delta)
{
    if (signOf(m_run) != signOf(delta)) {
        m_run = 0;
    }
    m_run += delta;
    return m_run;
}

} // namespace vesk
