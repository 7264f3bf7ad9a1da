#pragma once
// What one event card shows, computed once per event so that a list delegate only binds texts
// and colours. The event list and the calendar's day list build their rows from it.
#include "mirelune_export.h"
#include "event.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

class MIRELUNE_EXPORT EventCardData
{
    Q_GADGET
    Q_PROPERTY(Event event MEMBER event CONSTANT)
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(bool completed MEMBER completed CONSTANT)
    Q_PROPERTY(QString dateText MEMBER dateText CONSTANT)
    Q_PROPERTY(QString repeatText MEMBER repeatText CONSTANT)
    Q_PROPERTY(bool hasDescription MEMBER hasDescription CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(QString countdownText MEMBER countdownText CONSTANT)
    Q_PROPERTY(QString labelText MEMBER labelText CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(QColor lightColor MEMBER lightColor CONSTANT)
    Q_PROPERTY(QString accessibleName MEMBER accessibleName CONSTANT)

public:
    Event event;
    qint64 id = 0;
    QString title;
    // The "已完成" badge: status exactly "COMPLETED".
    bool completed = false;
    QString dateText;
    QString repeatText;
    // The description block shows only when the text holds more than white space; it shows
    // the text as stored.
    bool hasDescription = false;
    QString description;
    QString countdownText;
    // The pill: the tag, or the category name without one; in the category colours.
    QString labelText;
    QColor color;
    QColor lightColor;
    // What a screen reader says for the whole card: its title and date.
    QString accessibleName;

    static EventCardData fromEvent(const Event &event);
    // The cards of a page, as list model items.
    static QVariantList fromEvents(const QList<Event> &events);

    // daysDisplayText when the backend gave one, else "还有 N 天" from daysUntil.
    static QString countdownTextOf(const Event &event);
    static QString labelTextOf(const Event &event);
};

Q_DECLARE_METATYPE(EventCardData)
