#include "shared/media/image_decode_layout.h"

#include "core/media/image_decode_budget.h"

#include <cmath>
#include <optional>

namespace vesk {

namespace {

std::optional<double> given(qreal value)
{
    return value >= 0 ? std::optional<double>(value) : std::nullopt;
}

double bound(qreal value)
{
    return value >= 0 ? value : ImageBoxConstraints::kUnbounded;
}

ImageDecodeSizing sizingOf(QSizeF intrinsic, qreal width, qreal height)
{
    ImageDecodeSizing sizing;
    if (intrinsic.width() > 0 && intrinsic.height() > 0) {
        sizing.size = intrinsic;
    }
    sizing.width = given(width);
    sizing.height = given(height);
    return sizing;
}

} // namespace

ImageDecodeLayout::ImageDecodeLayout(QQuickItem* parent) : QQuickItem(parent)
{
    relayout();
}

void ImageDecodeLayout::setIntrinsicSize(QSizeF size)
{
    if (size == m_intrinsicSize) {
        return;
    }
    m_intrinsicSize = size;
    relayout();
    Q_EMIT layoutChanged();
}

void ImageDecodeLayout::change(qreal& field, qreal value)
{
    if (qFuzzyCompare(field + 1, value + 1)) {
        return;
    }
    field = value;
    relayout();
    Q_EMIT layoutChanged();
}

void ImageDecodeLayout::setExplicitWidth(qreal width)
{
    change(m_explicitWidth, width);
}

void ImageDecodeLayout::setExplicitHeight(qreal height)
{
    change(m_explicitHeight, height);
}

void ImageDecodeLayout::setAvailableWidth(qreal width)
{
    change(m_availableWidth, width);
}

void ImageDecodeLayout::setAvailableHeight(qreal height)
{
    change(m_availableHeight, height);
}

qreal ImageDecodeLayout::maxIntrinsicHeight(qreal width) const
{
    return sizingOf(m_intrinsicSize, m_explicitWidth, m_explicitHeight).maxIntrinsicHeight(bound(width));
}

qreal ImageDecodeLayout::maxIntrinsicWidth(qreal height) const
{
    return sizingOf(m_intrinsicSize, m_explicitWidth, m_explicitHeight).maxIntrinsicWidth(bound(height));
}

void ImageDecodeLayout::relayout()
{
    const ImageBoxConstraints box{0, bound(m_availableWidth), 0, bound(m_availableHeight)};
    const QSizeF size = sizingOf(m_intrinsicSize, m_explicitWidth, m_explicitHeight).sizeFor(box);
    setImplicitSize(std::isfinite(size.width()) ? size.width() : 0, std::isfinite(size.height()) ? size.height() : 0);
}

} // namespace vesk
