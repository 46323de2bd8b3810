import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// The kit's button in its four looks: "filled" (accent), "text",
// "outlined" and "elevated"; with iconName, the icon before the text, and
// while busy a small progress ring in its place.
T.Button {
    id: control

    property string variant: "filled"
    property string iconName
    property real iconSize: 18
    property bool busy: false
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

    Accessible.name: TolvaneKit.buttonLabel(text, iconName)

    contentItem: Item {
        id: contentBox
        readonly property real leadWidth: lead.visible ? lead.width + content.spacing : 0
        implicitWidth: leadWidth + caption.implicitWidth
        implicitHeight: Math.max(lead.visible ? lead.height : 0, caption.implicitHeight)

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            Accessible.ignored: true

            Item {
                id: lead
                visible: control.iconName !== "" || control.busy
                width: control.busy ? 16 : control.iconSize
                height: width
                anchors.verticalCenter: parent.verticalCenter
                TolvaneIcon {
                    anchors.centerIn: parent
                    visible: !control.busy
                    name: control.iconName
                    size: control.iconSize
                    color: control.foreground
                }
                TolvaneProgressRing {
                    anchors.fill: parent
                    visible: control.busy
                    strokeWidth: 2
                    color: control.foreground
                }
            }
            Text {
                id: caption
                anchors.verticalCenter: parent.verticalCenter
                width: TolvaneKit.fitWidth(implicitWidth, contentBox.width - contentBox.leadWidth)
                text: control.text
                font: control.font
                color: control.foreground
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }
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
