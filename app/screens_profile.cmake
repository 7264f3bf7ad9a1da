# profile: screens and widgets of this area (append sources, QML files and resources).
