/* The installer's run state, in one place: every module-level variable the
 * install run, the member files and the progress window share. One run per
 * process; resetInstallState gives every variable but programPath its value
 * at the run's start. */
#ifndef QUORBELL_INSTALL_STATE_H
#define QUORBELL_INSTALL_STATE_H

#include "platform.h"

#include <cstdint>

/* Exit codes of installMain, for scripts. */
constexpr int EXIT_INSTALLED = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_DECLINED = 2;

/* Up to 259 characters of Windows directory, a backslash, a 63-character
 * name and the NUL. */
constexpr unsigned MEMBER_PATH_BYTES = MAX_PATH + 1 + 64;

/* A path buffer; `valid` is false when the Windows directory does not fit
 * the buffer, and such a path must never reach the file system. */
struct MemberPath {
    char text[MEMBER_PATH_BYTES];
    bool valid;
};

/* The members written as files, in package order. */
enum MemberFile { LEAD_FILE, SAVER_FILE, TAIL_FILE, MEMBER_FILES };

/* One member file of the run. Its content goes to `temp` first; at commit
 * the file it replaces is renamed to `aside`, `temp` onto `target`, and only
 * when every member is in place are the files aside deleted. An empty path
 * means none. */
struct MemberSlot {
    MemberPath target;
    char temp[MAX_PATH];
    char aside[MAX_PATH];
    HANDLE file;  /* `temp` open for writing, else INVALID_HANDLE_VALUE */
    bool placed;  /* `temp` has been renamed onto `target` */
};

extern MemberSlot memberSlots[MEMBER_FILES];

/* Argument 0 as the runtime parsed it; set by the entry before installMain.
 * The package's path when the module's own path cannot be opened. */
extern const char *programPath;

/* The progress window while it is open, else none. */
extern HWND progressWindow;
/* True until the run starts; the run starts at most once. */
extern bool installPending;
/* Calls `run` if no run has started yet. */
void runIfPending(void (*run)());
/* True once a run has installed every member and registered the saver. */
extern bool installSucceeded;

/* The package's size, and the offset of the next member not yet read.
 * 64-bit and never past packageSize, so no package content overflows it. */
extern uint64_t packageSize;
extern uint64_t nextMemberOffset;

/* Bytes reported to the progress bar so far; 64-bit, so no package size
 * can wrap it. */
extern int64_t progressTotal;
extern uint32_t pumpCalls;
/* Where the bar was last put, in 1/512 steps of its range. */
extern uint32_t progressStep;
/* Bytes per bar unit as a power of two: 10 (1024-byte units), or more
 * where the members' total would not fit the bar's 16-bit range. */
extern unsigned progressUnitShift;

/* Sets the run state (all but programPath) as a run starts; installMain
 * calls it first, and tests between runs. */
void resetInstallState();

#endif
