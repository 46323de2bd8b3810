#include "features/shell/shell_keys.h"

#include "features/shell/shell_sections.h"

namespace vesk {
namespace {

QString sectionId(int index)
{
    return index >= 0 && index < kShellSectionCount ? shellSections().at(index).id : QString::number(index);
}

} // namespace

QString shell_keys::navButton(int index)
{
    return QStringLiteral("shell-nav-") + sectionId(index);
}

QString shell_keys::section(int index)
{
    return QStringLiteral("shell-section-") + sectionId(index);
}

} // namespace vesk
