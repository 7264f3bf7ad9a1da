import QtQuick
import Mirelune

// The root: the navigator's stack of screens and the message bar. Plain Qt Quick, so a start
// loads no controls library before a screen asks for one.
Rectangle {
    id: root
    color: Theme.background

    // The screens, bottom first. Only the top one is shown; one pushed beneath the top (a reset)
    // is built when it is uncovered. Every change is immediate.
    FocusScope {
        id: stack
        objectName: "rootStack"
        anchors.fill: parent
        focus: true
        property Item currentItem: null
        property var entries: [] // { url, properties, item }

        function build(entry) {
            var component = Qt.createComponent(entry.url)
            if (component.status !== Component.Ready) {
                console.warn(component.errorString())
                return
            }
            entry.item = component.createObject(stack, entry.properties || {})
            if (entry.item)
                entry.item.anchors.fill = stack
        }

        function showTop() {
            var top = entries.length - 1
            if (top >= 0 && !entries[top].item)
                build(entries[top])
            for (var i = 0; i <= top; ++i) {
                if (entries[i].item)
                    entries[i].item.visible = i === top
            }
            currentItem = top >= 0 ? entries[top].item : null
            if (currentItem)
                currentItem.focus = true
        }

        function dropTop() {
            var entry = entries.pop()
            if (entry && entry.item) {
                entry.item.visible = false
                entry.item.destroy()
            }
        }

        function clear() {
            while (entries.length > 0)
                dropTop()
            currentItem = null
        }

        function push(url, properties) {
            entries.push({ url: url, properties: properties, item: null })
            showTop()
        }

        function pop() {
            dropTop()
            showTop()
        }
    }

    Loader {
        anchors.fill: parent
        active: AuthService.restoring
        source: "SessionRestoreView.qml"
    }

    // Built at the first message.
    Loader {
        id: messageBar
        objectName: "messageBar"
        // Under the screen's app bar: its page header, or on the home screen that of its tab.
        readonly property Item appBar: !stack.currentItem ? null
            : stack.currentItem.header ? stack.currentItem.header : (stack.currentItem.tabHeader ?? null)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: appBar && appBar.visible ? appBar.height : 0
        height: item ? item.implicitHeight : 0
        z: 1000
        active: false
        source: "MessageBar.qml"
    }

    Connections {
        target: Navigator
        function onOperationRequested(op, urls, properties) {
            if (op === "reset") {
                stack.clear()
                for (var i = 0; i < urls.length; ++i)
                    stack.entries.push({ url: urls[i], properties: {}, item: null })
                stack.showTop()
            } else if (op === "push") {
                stack.push(urls[0], properties)
            } else if (op === "replace") {
                stack.dropTop()
                stack.push(urls[0], properties)
            } else if (op === "pop") {
                stack.pop()
            }
        }
    }

    // The session only says it ended; showing the login screen is the root's business.
    Connections {
        target: AuthService
        function onLoggedOut() {
            Navigator.pushNamedAndRemoveUntil("/login")
        }
    }

    Connections {
        target: Messages
        function onShown(text, colour, durationMs, floating, icon) {
            messageBar.active = true
            messageBar.item.show(text, colour, durationMs, floating, icon)
        }
    }
}
