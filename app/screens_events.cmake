# events: screens and widgets of this area (append sources, QML files and resources).
target_sources(mirelune_app PRIVATE
  widgets/event_card.h widgets/event_card.cpp
  screens/list_screen.h screens/list_screen.cpp
  screens/event_detail_screen.h screens/event_detail_screen.cpp
)
list(APPEND MIRELUNE_QML_FILES
  widgets/EventCard.qml
  widgets/RoundIconButton.qml
  widgets/DeleteEventDialog.qml
  screens/EventDetailScreen.qml
)
