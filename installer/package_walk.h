/* The walk through the payload: every member in package order, stored ones
 * by their configured size, packed streams each found from the measured
 * length of the one before. The same walk checks a package (nothing written)
 * and installs it (into the members' temporaries). */
#ifndef QUORBELL_PACKAGE_WALK_H
#define QUORBELL_PACKAGE_WALK_H

#include "platform.h"

#include <cstdint>

/* Measures the package and positions it at its payload. An offset outside
 * the file cannot hold the members, so it fails. */
bool seekPayload(HANDLE package);

/* Reads every member from the payload's start. `checking`: packed streams
 * are decoded and their bytes dropped, stored members are skipped (they
 * carry nothing to check) but must lie inside the package. Otherwise the
 * install: every member goes into its temporary, appended streams onto the
 * saver's. */
bool walkMembers(HANDLE package, bool checking);

#endif
