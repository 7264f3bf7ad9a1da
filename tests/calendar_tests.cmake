# calendar: tests of this area.
