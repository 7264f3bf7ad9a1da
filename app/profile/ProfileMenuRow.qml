import QtQuick
import Mirelune

// One row of the profile menu: tinted icon tile, title over subtitle, chevron. The first and
// last rows round the card's corners; every row but the last has a divider.
PlainButton {
    id: row
    property string iconName
    property string subtitle
    property color accent: Theme.accent
    property bool first: false
    property bool last: false
    // A switch row: the switch shows `checked` and a tap flips it.
    property bool toggle: false
    readonly property color face: down || visualFocus ? Theme.pressedRow : Theme.white

    implicitHeight: 84
    Accessible.description: subtitle
    Accessible.role: toggle ? Accessible.CheckBox : Accessible.Button
    Accessible.checkable: toggle
    Accessible.checked: toggle && checked
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    // Square where the row meets its neighbours, rounded at the card's own corners.
    Rectangle {
        anchors.fill: parent
        radius: 20
        visible: row.first || row.last
        color: row.face
    }
    Rectangle {
        y: row.first ? 20 : 0
        width: row.width
        height: row.height - (row.first ? 20 : 0) - (row.last ? 20 : 0)
        color: row.face
    }
    Rectangle {
        visible: !row.last
        x: 20
        y: row.height - 1
        width: row.width - 20
        height: 1
        color: Theme.rowDivider
    }

    Rectangle {
        x: 16
        y: (row.height - height) / 2
        width: 52
        height: 52
        radius: 14
        color: Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.1)
        Icon {
            anchors.centerIn: parent
            name: row.iconName
            size: 24
            color: row.accent
        }
    }
    Column {
        x: 84
        y: (row.height - height) / 2
        width: row.width - 144
        spacing: 4
        Text {
            width: parent.width
            text: row.text
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.title
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        Text {
            width: parent.width
            text: row.subtitle
            font.pixelSize: 14
            color: Theme.hint
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
    // Its right edge lines up with the chevrons' tips above it (the glyph's box reaches 8 px further).
    SwitchTrack {
        visible: row.toggle
        x: row.width - 76
        y: (row.height - height) / 2
        width: 48
        height: 28
        inset: 3
        checked: row.checked
        onColor: row.accent
        // Off: the chevrons' grey, so the white knob still stands out on a white or pressed row.
        offColor: Theme.chevron
    }
    Icon {
        visible: !row.toggle
        x: row.width - 44
        y: (row.height - height) / 2
        name: "chevron_right"
        size: 24
        color: Theme.chevron
    }
}
