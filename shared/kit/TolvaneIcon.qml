import QtQuick
import QtQuick.Shapes
import Vesk.Ui

// One icon of the kit, by its Material set name ("arrow_back_rounded",
// "poll_rounded" …), drawn from the bundled icon font in the given colour;
// our own share icon is drawn here. An unknown name draws nothing.
Item {
    id: icon

    property string name
    property color color: TolvaneTheme.ink
    property real size: TolvaneTheme.data.iconSize
    readonly property string glyph: TolvaneIcons.glyph(name)
    readonly property bool ownShare: name === TolvaneIcons.shareIcon

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Text {
        anchors.fill: parent
        visible: icon.glyph !== ""
        text: icon.glyph
        textFormat: Text.PlainText
        color: icon.color
        font.family: TolvaneIcons.fontFamily
        font.pixelSize: icon.size
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        renderType: Text.QtRendering
    }

    // Share: an arrow that leaves to the right, on the font's 24-unit grid.
    Shape {
        visible: icon.ownShare
        width: 24
        height: 24
        anchors.centerIn: parent
        scale: icon.size / 24
        antialiasing: true

        ShapePath {
            strokeColor: icon.color
            strokeWidth: 2.2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: "M14 5 L20.5 11 L14 17 M20 11 H12 Q5 11 4.5 19" }
        }
    }
}
