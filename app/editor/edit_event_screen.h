#pragma once
// Changing an event: the event form filled once from the event, saved through the update call
// (which replaces the event's custom entries with the ones sent).
#include "mirelune_export.h"
#include "event.h"
#include "event_form.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class MIRELUNE_EXPORT EditEventScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EventForm *form READ form CONSTANT)
    // The event as the list last loaded it; the form is filled from the first one set.
    Q_PROPERTY(Event event READ event WRITE setEvent NOTIFY eventChanged)

public:
    explicit EditEventScreenState(QObject *parent = nullptr);

    EventForm *form() const { return m_form; }
    Event event() const { return m_event; }
    void setEvent(const Event &event);

    Q_INVOKABLE void submitForm();
    // The back button: the screen closes handing back false.
    Q_INVOKABLE void back();

    QCoro::Task<void> submit();

Q_SIGNALS:
    void eventChanged();

private:
    void initializeFormData();

    EventForm *m_form;
    Event m_event;
    bool m_filled = false;
};
