import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// The kit's button in its four looks: "filled" (accent), "text",
// "outlined" and "elevated".
T.Button {
    id: control

    property string variant: "filled"
    readonly property var d: TolvaneTheme.data
    readonly property color foreground: {
        if (variant === "filled")
            return enabled ? d.filledButtonForeground : d.filledButtonDisabledForeground
        if (!enabled)
            return d.disabledColor
        if (variant === "text")
            return d.textButtonForeground
        if (variant === "elevated")
            return d.elevatedButtonForeground
        return d.outlinedButtonForeground
    }
    readonly property color fill: {
        if (variant === "filled")
            return enabled ? d.filledButtonBackground : d.filledButtonDisabledBackground
        if (variant === "elevated")
            return d.elevatedButtonBackground
        return "transparent"
    }

    leftPadding: variant === "text" ? d.textButtonPaddingHorizontal
               : variant === "outlined" ? d.outlinedButtonPaddingHorizontal : d.filledButtonPaddingHorizontal
    rightPadding: leftPadding
    topPadding: variant === "text" ? d.textButtonPaddingVertical
              : variant === "outlined" ? d.outlinedButtonPaddingVertical : d.filledButtonPaddingVertical
    bottomPadding: topPadding
    implicitWidth: Math.max(variant === "text" ? d.textButtonMinWidth : d.filledButtonMinWidth,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(d.controlHeight, implicitContentHeight + topPadding + bottomPadding)
    font.pixelSize: d.buttonText.pixelSize
    font.weight: d.buttonText.weight

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.foreground
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: control.d.buttonRadius
        color: control.fill
        border.width: control.variant === "outlined" ? control.d.outlinedButtonBorderWidth
                    : control.visualFocus ? 2 : 0
        border.color: control.visualFocus ? TolvaneTheme.accent : control.d.outlinedButtonBorder

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.down ? control.d.highlightColor
                 : control.hovered ? control.d.hoverColor : "transparent"
        }
    }
}
