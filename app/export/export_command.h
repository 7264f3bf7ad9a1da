#pragma once
// `mirelune --export-ics FILE [--years N] [--rscale]`: the stored session's events into a calendar
// file, for scripts and cron. No window; one line of outcome, and the exit status says which.
#include "mirelune_export.h"

enum ExportStatus {
    ExportDone = 0,
    ExportUsage = 2,       // the arguments
    ExportNotSignedIn = 3, // no stored session, or it could not be read
    ExportFetchFailed = 4, // the backend or the network
    ExportWriteFailed = 5, // the file
};

// Whether the command line asks for the export rather than the window.
extern "C" MIRELUNE_EXPORT bool mirelune_is_export_command(int argc, char **argv);
// Runs the export in an application of its own (no display needed) and yields the exit status.
extern "C" MIRELUNE_EXPORT int mirelune_export_command(int argc, char **argv);
