/* libFuzzer target for the installer's handling of its configuration and
 * payload: any bytes as the unscrambled block and the payload of a package,
 * installed on the simulated desktop.
 *
 * Input: a package input (fuzz_check.h) for an image of IMAGE_BYTES. The
 * disk holds 1 MiB, so damaged sizes end in a full disk rather than in
 * gigabytes written. The run must end, installed or failed, and answer
 * every package with at most one result message; a failed run registers
 * nothing. */
#include <cstdint>
#include <string>

#include "block_stream.h"
#include "fuzz_check.h"
#include "install_run.h"
#include "install_state.h"
#include "installer_state.h"
#include "package_config.h"
#include "sim_desktop.h"

namespace {

const char *const PACKAGE_PATH = "C:\\Downloads\\setup.exe";
const size_t IMAGE_BYTES = 512;
const uint64_t DISK_BYTES = 1u << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PackageInput input;
    if (!splitPackageInput(data, size, IMAGE_BYTES, input))
        return -1;
    resetInstallerState();
    sim::setModulePath(PACKAGE_PATH);
    onTick = nullptr;
    onProgress = nullptr;
    packageConfig = input.config;
    sim::writeFile(PACKAGE_PATH, std::string(IMAGE_BYTES, 'M') +
                                     std::string(reinterpret_cast<const char *>(input.payload), input.payloadBytes));
    sim::limitDiskSpace(DISK_BYTES, false);
    /* The user says yes to the question, when there is one. */
    if (packageConfig.confirmText[0] != 0)
        sim::queueAnswer(IDYES);
    /* Scrambled as it lies in a real image: XOR undoes itself, and the run
     * unscrambles it again at start. */
    unscrambleConfig();
    programPath = PACKAGE_PATH;
    int exitCode = installMain();
    check(exitCode == EXIT_INSTALLED || exitCode == EXIT_FAILED, "the run ends installed or failed");
    if (exitCode == EXIT_FAILED) {
        check(!sim::screenSaverActivated(), "a failed run leaves the screensaver off");
        check(!sim::fileExists("C:\\WINDOWS\\system.ini"), "a failed run registers no screensaver");
    } else {
        check(sim::screenSaverActivated(), "an installed run turns the screensaver on");
    }
    check(sim::messageBoxes().size() <= 2, "at most the question and one result");
    return 0;
}
