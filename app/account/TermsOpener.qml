import QtQuick
import Mirelune

// The agreement row of an account form, bound to the form's "agreedToTerms"; its links ask the
// screen's state for the terms dialog, which opens here when the state answers.
AgreementRow {
    id: row
    property FormState form
    // The screen's state: showTermsDialog(title), signal termsDialogRequested(title, url).
    property QtObject screenState
    property Component dialog: null

    checked: form ? form.values.agreedToTerms : false
    onToggled: (checked) => form.setValue("agreedToTerms", checked)
    onLinkActivated: (title) => screenState.showTermsDialog(title)

    Connections {
        target: row.screenState
        function onTermsDialogRequested(title, url) {
            // Loaded on first use: the dialog and its types are not needed for the first frame.
            if (!row.dialog)
                row.dialog = Qt.createComponent("../widgets/TermsDialog.qml")
            row.dialog.createObject(row, { title: title, url: url }).open()
        }
    }
}
