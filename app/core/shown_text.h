#pragma once
// Text that came from a peer, made fit to show a person.
#include "mirelune_export.h"

#include <QString>

// The most of a peer's text a failure shows.
inline constexpr qsizetype kShownChars = 200;

// A peer's text as one short line: markup dropped (script and style with their content), entities
// read, control characters and white-space runs as one space, cut after maxChars characters with
// "…", and bidi-isolated (shownIsolated). Reads only as far as it needs; applying it again changes
// nothing.
MIRELUNE_EXPORT QString shownExcerpt(const QString &text, qsizetype maxChars = kShownChars);

// A record's text (a title, a description) as it is shown: control characters removed (a line
// break kept where multiLine allows it, a tab as a space) and bidi-isolated (shownIsolated).
MIRELUNE_EXPORT QString shownText(const QString &text, bool multiLine = false);

// The text without its own bidi controls (overrides, embeddings, isolates, marks), and when it
// holds right-to-left letters, inside one first-strong isolate, so it can neither reorder what
// is shown around it nor be reordered by hidden controls. Text without right-to-left letters
// comes back as it is, less the controls.
MIRELUNE_EXPORT QString shownIsolated(const QString &text);

// A shown text as its owner typed it, less the isolate shownIsolated put around it: what an
// editor starts from, so saving does not store the display's own marks.
MIRELUNE_EXPORT QString editedText(const QString &shown);
