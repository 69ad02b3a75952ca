/*
 * Defines the shared run state and its two helpers. runIfPending lets the run start at most once,
 * and resetInstallState gives every variable but programPath its start value.
 */
#include "install_state.h"

const char *programPath = "";

/* Their values at a run's start are resetInstallState's, which installMain
 * calls first. */
MemberSlot memberSlots[MEMBER_FILES];
HWND progressWindow;
bool installPending;
bool installSucceeded;
uint64_t packageSize;
uint64_t nextMemberOffset;
int64_t progressTotal;
uint32_t pumpCalls;
uint32_t progressStep;
unsigned progressUnitShift;

void runIfPending(void (*run)())
{
    if (installPending) {
        // Cleared before the call, so a MSG_START_INSTALL dispatched while the run pumps messages
        // finds nothing pending.
        installPending = false;
        run();
    }
}

void resetInstallState()
{
    for (MemberSlot &slot : memberSlots) {
        slot.target.text[0] = '\0';
        slot.target.valid = false;
        slot.temp[0] = '\0';
        slot.aside[0] = '\0';
        slot.file = INVALID_HANDLE_VALUE;
        slot.placed = false;
    }
    progressWindow = nullptr;
    installPending = true;
    installSucceeded = false;
    packageSize = 0;
    nextMemberOffset = 0;
    progressTotal = 0;
    pumpCalls = 0;
    progressStep = 0;
    // Sets 1024-byte units; chooseProgressRange raises this when the window opens.
    progressUnitShift = 10;
}
