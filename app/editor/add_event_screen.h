#pragma once
// Creating an event: the event form from defaults, saved through the create call.
#include "mirelune_export.h"
#include "event_form.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class MIRELUNE_EXPORT AddEventScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EventForm *form READ form CONSTANT)

public:
    explicit AddEventScreenState(QObject *parent = nullptr);

    EventForm *form() const { return m_form; }

    // The save button (and Ctrl+S); ignored while a save runs.
    Q_INVOKABLE void submitForm();
    // The back button: the screen closes without a result.
    Q_INVOKABLE void back();

    // The save itself, for callers that wait for it (tests).
    QCoro::Task<void> submit();

private:
    EventForm *m_form;
};
