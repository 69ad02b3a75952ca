/*
 * Runs a program directly with posix_spawnp, stdin reading /dev/null and stdout and stderr sent to
 * two temporary files, then waits for it and reads both files back. CaptureFile creates each file
 * up front and deletes it when runProcess returns, so the output survives only in the returned
 * strings.
 */
#include "process_runner.h"

#include "file_bytes.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

/* A temporary file that exists for the lifetime of the object. */
struct CaptureFile {
    std::string path;
    CaptureFile()
    {
        const char *folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder ? folder : "/tmp") + "/qb-run-XXXXXX";
        // mkstemp fills in the X's and creates the file; it is closed at once, and the child
        // reopens it by name.
        int fd = mkstemp(&pattern[0]);
        if (fd >= 0) {
            close(fd);
            path = pattern;
        }
    }
    ~CaptureFile()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

} // namespace

RunResult runProcess(const std::vector<std::string> &argv)
{
    RunResult result{-1, "", ""};
    CaptureFile out, err;
    // An empty argv or a capture file that could not be made gives exitCode -1 with empty output.
    if (argv.empty() || out.path.empty() || err.path.empty())
        return result;
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // No O_CREAT: the file already exists from mkstemp, and O_TRUNC empties it.
    posix_spawn_file_actions_addopen(&actions, 1, out.path.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.path.c_str(), O_WRONLY | O_TRUNC, 0);
    pid_t pid;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        ;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFileBytes(out.path);
    result.err = readFileBytes(err.path);
    return result;
}
