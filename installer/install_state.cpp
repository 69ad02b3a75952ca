#include "install_state.h"

const char DISPLAY_PROPERTIES_TITLE[] = "Display Properties";

MemberSlot memberSlots[MEMBER_FILES];
const char *programPath = "";
HWND progressWindow = nullptr;
bool installPending = true;
bool installSucceeded = false;
uint64_t packageSize = 0;
uint64_t nextMemberOffset = 0;
int64_t progressTotal = 0;
uint32_t pumpCalls = 0;
uint32_t progressStep = 0;
unsigned progressUnitShift = 10;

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
    progressUnitShift = 10;
}
