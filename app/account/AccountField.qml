import QtQuick
import Mirelune

// A field of an account form, bound to the form's value and message of that name. Its message
// line is kept free while empty, so a message that appears moves nothing below it.
FormField {
    id: field
    property FormState form
    property string name

    reserveMessageLine: true
    text: form ? (form.values[name] ?? "") : ""
    errorText: form ? (form.errors[name] ?? "") : ""
    onEdited: (text) => form.setValue(name, text)
}
