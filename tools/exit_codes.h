/* The exit codes every quorbell subcommand ends with, one rule for all:
 *   0  success;
 *   1  the input is damaged or a check failed (verify, decode, extract and
 *      info of a damaged package);
 *   2  usage or input errors: bad arguments, a missing or unreadable input,
 *      a name or text the package format cannot hold, --strict warnings;
 *   3  the system failed us: disk full, permission denied, an output that
 *      is a folder; the message carries the system's reason. */
#ifndef QUORBELL_EXIT_CODES_H
#define QUORBELL_EXIT_CODES_H

enum ExitCode {
    EXIT_SUCCESS_CODE = 0,
    EXIT_DAMAGED = 1,
    EXIT_USAGE = 2,
    EXIT_SYSTEM = 3,
};

/* The lines --help ends with. */
constexpr const char EXIT_CODES_HELP[] =
    "Exit codes: 0 success; 1 the package or stream is damaged (a check failed); 2 usage or input error\n"
    "(bad arguments, missing or unreadable input, a name or text a package cannot hold); 3 the system\n"
    "failed (disk full, permission denied, output is a folder), with the system's reason.";

#endif
