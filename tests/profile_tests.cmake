# profile: tests of this area.
