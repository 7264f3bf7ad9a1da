# ground: what every screen stands on: the paged list model, the single-load state, the form
# state and the status view that shows loading, failure and empty.
mirelune_area(ground
  SOURCES
    form_state.h form_state.cpp
    load_state.h load_state.cpp
    paged_list_model.h paged_list_model.cpp
  QML
    StatusView.qml
)
