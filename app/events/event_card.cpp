/*
 * Builds each card's texts and colours from one event in a single pass, so delegates only bind.
 * fromEvents wraps every card in a QVariant for a list model.
 */
#include "event_card.h"

#include "date_formatter.h"

EventCardData EventCardData::fromEvent(const Event &event)
{
    EventCardData card;
    card.event = event;
    card.id = event.id;
    card.title = event.title;
    // Only the exact status string counts as completed; any other spelling or case shows no badge.
    card.completed = event.status == QLatin1String("COMPLETED");
    card.dateText = DateFormatter::formatEventDate(event);
    card.repeatText = event.repeatText();
    card.description = event.description;
    card.hasDescription = !event.description.trimmed().isEmpty();
    card.countdownText = countdownTextOf(event);
    card.labelText = labelTextOf(event);
    const EventCategory &category = categoryOf(event.category);
    card.color = category.color;
    card.lightColor = category.lightColor;
    // The date text is trimmed here so the spoken name has no stray edge spaces.
    card.accessibleName = event.title + QStringLiteral("，") + card.dateText.trimmed();
    return card;
}

QVariantList EventCardData::fromEvents(const QList<Event> &events)
{
    QVariantList cards;
    cards.reserve(events.size());
    for (const Event &event : events)
        cards.append(QVariant::fromValue(fromEvent(event)));
    return cards;
}

QString EventCardData::countdownTextOf(const Event &event)
{
    if (event.daysDisplayText)
        return *event.daysDisplayText;
    // Without a backend text, daysUntil shows as it is: 5 gives "还有 5 天", and so do zero or
    // negative counts.
    return QStringLiteral("还有 ") + QString::number(event.daysUntil) + QStringLiteral(" 天");
}

QString EventCardData::labelTextOf(const Event &event)
{
    return event.tag.isEmpty() ? getCategoryName(event.category) : event.tag;
}
