/* The installer's spine: entry, the install run, its clean-up and report. */
#ifndef QUORBELL_INSTALL_RUN_H
#define QUORBELL_INSTALL_RUN_H

#include "install_state.h"
#include "platform.h"

/* The whole program after start-up: the question, one run at a time (a
 * second instance waits for the first to end), the run with or without the
 * progress window. Returns EXIT_INSTALLED, EXIT_FAILED or EXIT_DECLINED. */
int installMain();

/* One install: check the package, write every member to a temporary,
 * commit them, register the saver, report. After a failure every file that
 * was there before is unchanged, no temporary remains, nothing is
 * registered, and the failure text is shown. Sets installSucceeded. */
void runInstall();

void notifyUser(const char *text);
void closeProgress();

/* The package: the running module's own file, opened by its UTF-16 path;
 * failing that, argument 0, then argument 0 with ".exe". */
HANDLE openPackage();

/* Argument 0 with ".exe" added where it has no such ending; `out` holds
 * MAX_PATH + 4 characters at least. Returns false when it does not fit. */
bool packagePathWithExe(const char *path, char *out, unsigned outSize);

#endif
