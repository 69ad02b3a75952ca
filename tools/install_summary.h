/* One sentence saying what installing a package does, for people: the
 * first line of `info` and the "summary" of its JSON. */
#ifndef QUORBELL_INSTALL_SUMMARY_H
#define QUORBELL_INSTALL_SUMMARY_H

#include "package_reader.h"

#include <cstdint>
#include <string>

/* "asks 'Install Aurora?'; shows a progress window; installs 3 files,
 * 1.2 MB, into the Windows directory; registers 'Aurora.scr'", from the
 * configuration alone, so it describes damaged packages too. UTF-8. */
std::string installSummary(const PackageReport &report);

#endif
