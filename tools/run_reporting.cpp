/* The one place a subcommand's failure becomes its line on stderr and its
 * exit code. */
#include "tool_commands.h"

#include "byte_io.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>

void runReporting(const std::function<void()> &command)
{
    try {
        command();
    } catch (const ToolError &e) {
        std::fprintf(stderr, "quorbell: %s\n", e.what());
        exitCode = e.exitCode;
    } catch (const std::filesystem::filesystem_error &e) {
        /* A file operation the code did not expect to fail: the system's reason. */
        ToolError error = systemError(e.path1().u8string(), e.code());
        std::fprintf(stderr, "quorbell: %s\n", error.what());
        exitCode = error.exitCode;
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "quorbell: out of memory\n");
        exitCode = EXIT_SYSTEM;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorbell: %s\n", e.what());
        exitCode = EXIT_SYSTEM;
    }
}
