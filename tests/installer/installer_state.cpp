#include "installer_state.h"

#include "install_state.h"
#include "sim_desktop.h"

void resetInstallerState()
{
    sim::reset();
    resetInstallState();
}
