import QtQuick
import QtQuick.Controls.Basic

// A page that is only its title, for screens still to come.
Page {
    id: page
    property string screenTitle: ""
    background: Rectangle { color: "#F5F7FA" }
    Label {
        anchors.centerIn: parent
        text: page.screenTitle
        font.pixelSize: 20
        Accessible.name: text
    }
}
