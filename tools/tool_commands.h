/* Subcommands of the quorbell tool. Each registers itself on the app; the
 * handlers set `exitCode` (exit_codes.h). */
#ifndef QUORBELL_TOOL_COMMANDS_H
#define QUORBELL_TOOL_COMMANDS_H

#include <CLI/CLI.hpp>

#include <functional>

extern int exitCode;

/* Runs a handler, turning whatever it throws into one line on stderr
 * ("quorbell: ...") and the exit code the failure carries: a ToolError's
 * own, the system's reason for a file operation, 3 for anything else. */
void runReporting(const std::function<void()> &command);

void registerCodecCommands(CLI::App &app);
void registerPackageCommands(CLI::App &app);

#endif
