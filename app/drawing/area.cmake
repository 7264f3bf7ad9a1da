# drawing: items that draw their own pixels (logo, icons, busy ring, loading figure) through one
# picture node.
mirelune_area(drawing
  SOURCES
    arc_mark.h arc_mark.cpp
    custom_loading_animation.h custom_loading_animation.cpp
    icon_glyph.h icon_glyph.cpp
    icon.h icon.cpp
    logo_mark.h logo_mark.cpp
    picture_node.h picture_node.cpp
    text_glyph.h text_glyph.cpp
  QML
)
