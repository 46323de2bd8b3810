#include "shared/brand/brand_marks.h"

namespace vesk {

VeskHeaderLogoLayout VeskHeaderLogoLayout::forHeight(double h)
{
    VeskHeaderLogoLayout layout;
    layout.markHeight = 163.0 / 181.0 * h;
    layout.markWidth = kMarkAspect * layout.markHeight;
    layout.gap = 93.0 / 362.0 * h;
    layout.letteringHeight = 132.0 / 181.0 * h;
    layout.letteringWidth = kLetteringAspect * layout.letteringHeight;
    layout.width = layout.markWidth + layout.gap + layout.letteringWidth;
    return layout;
}

QUrl BrandMarks::logo(bool darkBackground)
{
    return QUrl(darkBackground ? QStringLiteral("qrc:/Vesk/Ui/assets/logo/vesk_logo_dark.svg")
                               : QStringLiteral("qrc:/Vesk/Ui/assets/logo/vesk_logo_light.svg"));
}

QUrl BrandMarks::headerMark()
{
    return QUrl(QStringLiteral("qrc:/Vesk/Ui/assets/logo/vesk_header_mark.svg"));
}

QUrl BrandMarks::headerLettering()
{
    return QUrl(QStringLiteral("qrc:/Vesk/Ui/assets/logo/vesk_header_lettering.svg"));
}

VeskHeaderLogoLayout BrandMarks::headerLayout(double height)
{
    return VeskHeaderLogoLayout::forHeight(height);
}

} // namespace vesk
