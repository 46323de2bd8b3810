import QtQuick
import Vesk.Ui

// One panel of the demo sprite sheet filling the box; the fallback where the
// box is unbounded or empty, or the sheet cannot be loaded.
Item {
    id: sprite

    required property string reference
    property Component fallback: null
    readonly property int panel: DemoMediaRules.panelOf(reference)
    readonly property bool showsSprite: DemoMediaRules.spriteFits(width, height) && sheet.status !== Image.Error

    clip: true
    Accessible.ignored: true

    Image {
        id: sheet
        objectName: "demo-sprite-sheet"
        visible: sprite.showsSprite
        x: -sprite.panel * sprite.width
        width: sprite.width * DemoMediaRules.panelCount
        height: sprite.height
        fillMode: Image.Stretch
        source: DemoMediaRules.spriteFits(sprite.width, sprite.height) ? DemoMediaRules.spriteUrl : ""
        smooth: true
    }

    Loader {
        objectName: "demo-sprite-fallback"
        anchors.fill: parent
        active: !sprite.showsSprite && sprite.fallback !== null
        sourceComponent: sprite.fallback
    }
}
