# events: tests of this area.
