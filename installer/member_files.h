/* Member files in the Windows directory: their paths, the saver's short
 * path, name rules, copying stored members out of the package, and the
 * temporaries that hold every member until the run commits them. */
#ifndef QUORBELL_MEMBER_FILES_H
#define QUORBELL_MEMBER_FILES_H

#include "install_state.h"
#include "platform.h"

#include <cstdint>

constexpr uint32_t COPY_BUFFER_BYTES = 16384;

MemberPath windowsPath(const char *name);
MemberPath shortWindowsPath(const char *name);

/* Whether `name` passes the 8.3 scan unchanged (no file system lookup). */
bool looksLikeShortName(const char *name);

/* Posts WM_QUIT to an open "Display Properties" window; false when none. */
bool askDisplayPropertiesToQuit();

/* Copies `size` stored bytes from the package's position into `out`,
 * unscrambling them with `key`. False when the package ends first or a
 * write falls short; only bytes that were read are ever written. */
bool copyStoredMember(HANDLE package, uint32_t size, HANDLE out, unsigned char key);
void xorBytes(unsigned char *bytes, uint32_t count, unsigned char key);

/* Writes all `count` bytes or reports failure: a short write is a full disk. */
bool writeAll(HANDLE file, const void *bytes, DWORD count);

/* Creates the member's temporary in the Windows directory and opens it for
 * writing (memberSlots[role].file); `name` becomes its target. */
HANDLE openMemberTemp(MemberFile role, const char *name);

/* Closes every member temporary still open. */
void closeMemberTemps();

/* Puts every written member in place: each file it replaces is renamed
 * aside, then its temporary onto the target. Where a target cannot be
 * replaced, an open "Display Properties" window is asked to quit and the
 * rename tried once more after a second. If any rename fails, every member
 * already placed is taken away and every file aside is renamed back, so the
 * directory is as before. On success the files aside are deleted. The
 * temporaries must be closed. */
bool commitMembers();

/* Deletes the temporaries that remain: after a failure, the new content. */
void discardMembers();

#endif
