/* What build checks about the saver beyond what the package format needs:
 * things that build a valid package which then installs no working
 * screensaver. Each is a warning; --strict makes them errors. */
#ifndef QUORBELL_SAVER_CHECKS_H
#define QUORBELL_SAVER_CHECKS_H

#include <cstdint>
#include <string>
#include <vector>

/* Warnings about the saver file at `path` (`size` bytes, already known to
 * be a readable regular file), to be installed as `windowsName`
 * (Windows-1252): empty, no PE image, a DLL, an image not marked
 * executable, a console program, a name Windows will not list as a
 * screensaver. Each is one sentence naming the file. */
std::vector<std::string> saverWarnings(const std::string &path, uint64_t size, const std::string &windowsName);

#endif
