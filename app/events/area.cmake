# events: the event list tab, its cards and the event detail.
mirelune_area(events
  SOURCES
    event_card.h event_card.cpp
    event_detail_screen.h event_detail_screen.cpp
    list_screen.h list_screen.cpp
  QML
    CustomAppBar.qml
    DeleteEventDialog.qml
    EventCard.qml
    EventDetailScreen.qml
    ListScreen.qml
    RoundIconButton.qml
)
