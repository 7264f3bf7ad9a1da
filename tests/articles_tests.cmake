# articles: tests of this area.
