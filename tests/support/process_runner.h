/* Runs a program as a user's shell would, without a shell: each element of
 * argv reaches the program as one argument, whatever it contains. */
#ifndef QUORBELL_PROCESS_RUNNER_H
#define QUORBELL_PROCESS_RUNNER_H

#include <string>
#include <vector>

struct RunResult {
    int exitCode; /* -1 when it could not start or ended by a signal */
    std::string out;
    std::string err;
};

/* Runs argv[0] (a path, or a name looked up in PATH) with stdin from
 * /dev/null; waits for it and returns its exit code and what it wrote. */
RunResult runProcess(const std::vector<std::string> &argv);

#endif
