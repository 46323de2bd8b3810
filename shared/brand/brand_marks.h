#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The header logo's parts for a height h: the mark, a gap and the
// lettering side by side, bottom-aligned.
struct VeskHeaderLogoLayout {
    Q_GADGET
    QML_VALUE_TYPE(veskHeaderLogoLayout)
    Q_PROPERTY(double markWidth MEMBER markWidth CONSTANT)
    Q_PROPERTY(double markHeight MEMBER markHeight CONSTANT)
    Q_PROPERTY(double gap MEMBER gap CONSTANT)
    Q_PROPERTY(double letteringWidth MEMBER letteringWidth CONSTANT)
    Q_PROPERTY(double letteringHeight MEMBER letteringHeight CONSTANT)
    Q_PROPERTY(double width MEMBER width CONSTANT)

public:
    static constexpr double kMarkAspect = 1.15062288;
    static constexpr double kLetteringAspect = 1.61363636;

    double markWidth = 0;
    double markHeight = 0;
    double gap = 0;
    double letteringWidth = 0;
    double letteringHeight = 0;
    double width = 0;

    [[nodiscard]] static VeskHeaderLogoLayout forHeight(double h);
};

// The brand's assets and their geometry for QML.
class BrandMarks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString accessibleName READ accessibleName CONSTANT)

public:
    using QObject::QObject;

    // The logo for a dark or a light page background.
    Q_INVOKABLE [[nodiscard]] static QUrl logo(bool darkBackground);
    Q_INVOKABLE [[nodiscard]] static QUrl headerMark();
    Q_INVOKABLE [[nodiscard]] static QUrl headerLettering();
    Q_INVOKABLE [[nodiscard]] static vesk::VeskHeaderLogoLayout headerLayout(double height);

    [[nodiscard]] static QString accessibleName() { return QStringLiteral("Vesk"); }
};

} // namespace vesk
