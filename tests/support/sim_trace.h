/* The simulated desktop's call trace and message boxes, as lists a test
 * compares with what it expects. */
#ifndef QUORBELL_SIM_TRACE_H
#define QUORBELL_SIM_TRACE_H

#include <string>
#include <vector>

/* Every traced call's name, in order. */
std::vector<std::string> traceNames();
/* Every traced call rendered with its arguments (sim::Call::text). */
std::vector<std::string> traceTexts();
/* The texts of the message boxes shown, in order. */
std::vector<std::string> messageBoxTexts();

#endif
