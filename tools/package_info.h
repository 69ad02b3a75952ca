/* What info and verify print about an inspected package: the configuration
 * and member table as text or JSON, and verify's one summary line. */
#ifndef QUORBELL_PACKAGE_INFO_H
#define QUORBELL_PACKAGE_INFO_H

#include "package_reader.h"

#include <nlohmann/json.hpp>
#include <string>

/* Bumped whenever a field of info --json changes meaning or goes away (see
 * docs/info-json.md); new fields may appear within a version. */
constexpr int INFO_JSON_FORMAT_VERSION = 1;

/* Every string in it is valid UTF-8 whatever bytes the package holds. */
nlohmann::json reportJson(const PackageReport &report);
std::string reportText(const PackageReport &report);

/* "PATH: OK: ..." naming mode, members, payload and what was checked. */
std::string verifySummary(const PackageReport &report);

#endif
