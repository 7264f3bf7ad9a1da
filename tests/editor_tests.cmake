# editor: tests of this area.
