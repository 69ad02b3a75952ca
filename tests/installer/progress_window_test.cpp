/*
 * Tests the installer's progress window on the simulated desktop. They cover how often the message
 * pump actually peeks, the bar's range and positions, where the window is placed, a packed install
 * run inside the dialog, and the cases where no window appears. Each test sets up the package or
 * desktop, runs the installer code, then checks sim::dialog(), the dialog's messages and the call
 * trace recorded since SetUp.
 */
#include "install_fixture.h"

#include "install_run.h"
#include "progress_dialog.h"
#include "progress_window.h"
#include "sim_trace.h"

#include <cstring>

namespace {

class ProgressTest : public InstallTest {
protected:
    // Counts every DispatchMessageA in the trace since reset, across all pump passes.
    static size_t dispatchedCount() { return sim::callsNamed("DispatchMessageA").size(); }

    // Each call is one request to pumpMessages, so crossing the 128-request threshold takes a
    // loop.
    static void pumpTimes(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            pumpMessages();
    }

    /* A packed package whose members fill several output buffers. */
    void packedWithWindow()
    {
        package.config.flags = PKG_PACKED;
        package.saver = patternBytes(30000, 1);  /* two full buffers and 9520 bytes */
        package.append1 = patternBytes(12000, 2); /* one full buffer and 1760 bytes */
        package.setText(package.config.progressText, "Installing Quorbell Sample...");
    }
};

// 127 requests never call PeekMessageA and leave the message queued. The 128th drains it,
// translating and dispatching it once.
TEST_F(ProgressTest, PumpRunsOncePer128Ticks)
{
    sim::postToQueue(nullptr, WM_USER + 50);
    pumpTimes(127);
    EXPECT_TRUE(sim::callsNamed("PeekMessageA").empty());
    EXPECT_EQ(sim::queueLength(), 1u);
    pumpTimes(1);
    EXPECT_EQ(sim::queueLength(), 0u);
    EXPECT_EQ(dispatchedCount(), 1u);
    EXPECT_EQ(sim::callsNamed("TranslateMessage").size(), 1u);
}

// Of four queued messages, two paints are dispatched and the third paint is taken off the queue
// without being dispatched, so only the user message is left.
TEST_F(ProgressTest, ThirdPaintInARowEndsThePassUndispatched)
{
    for (int i = 0; i < 3; ++i)
        sim::postToQueue(nullptr, WM_PAINT);
    sim::postToQueue(nullptr, WM_USER + 50);
    pumpTimes(128);
    EXPECT_EQ(dispatchedCount(), 2u);
    EXPECT_EQ(sim::queueLength(), 1u);  /* the message after the paints waits */
    // Unlike the next test, the request counter is not left one short of the threshold here.
    EXPECT_EQ(pumpCalls, 128u);
}

TEST_F(ProgressTest, MessageAfterPaintsMakesTheNextRequestPump)
{
    sim::postToQueue(nullptr, WM_PAINT);
    sim::postToQueue(nullptr, WM_USER + 50);
    pumpTimes(128);
    EXPECT_EQ(dispatchedCount(), 2u);
    // The counter is left at 127 after the user message, so the very next request pumps again
    // (WM_USER + 51 is dispatched) and the one after that does not.
    EXPECT_EQ(pumpCalls, 127u);

    sim::postToQueue(nullptr, WM_USER + 51);
    pumpTimes(1);
    EXPECT_EQ(dispatchedCount(), 3u);
    sim::postToQueue(nullptr, WM_USER + 52);
    pumpTimes(1);
    EXPECT_EQ(dispatchedCount(), 3u);
}

/* The bar's range for configured totals: exactly 1024-byte units below
 * 64 MiB, a larger unit above, never wrapping. */
struct RangeCase {
    // The bar's total is the sum of these three sizes.
    uint32_t saverSize, tailSize, leadSize;
    uint16_t range;
    uint32_t unit;
};

// Worked cases: 5242880 / 1024 = 5120; 1023 bytes gives range 0; 67108863 / 1024 = 65535; 67108864
// / 2048 = 32768; 3 * 0xFFFFFFFF / 262144 = 49151, rounded down and not wrapped.
const RangeCase RANGE_CASES[] = {
    {5242880 - 1000, 1000, 0, 5120, 1024},
    {1023, 0, 0, 0, 1024},
    {67108863, 0, 0, 65535, 1024},
    {67108864, 0, 0, 32768, 2048},
    {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 49151, 262144},
};

// Hands WM_INITDIALOG to the real procedure. On the first paint it reports 1 MiB plus two amounts
// near 2 GiB, which is more than most configured totals, then closes.
INT_PTR CALLBACK reportOnceDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return progressDialogProc(window, message, wParam, lParam);
    if (message == WM_PAINT) {
        advanceProgress(1048576);
        advanceProgress(0x7FFFFFFF);
        advanceProgress(0x7FFFFFFF);
        closeProgress();
    }
    return FALSE;
}

TEST_F(ProgressTest, RangeAndPositionsFitTheBar)
{
    for (const RangeCase &c : RANGE_CASES) {
        SCOPED_TRACE(c.saverSize);
        // Resets the desktop and fixture, because the loop runs several cases inside one test.
        SetUp();
        packageConfig = PackageConfig{};
        packageConfig.saverSize = c.saverSize;
        packageConfig.tailSize = c.tailSize;
        packageConfig.leadSize = c.leadSize;
        DialogBoxParamA(nullptr, MAKEINTRESOURCEA(IDD_PROGRESS), nullptr, reportOnceDialog, 0);

        EXPECT_EQ(uint32_t(1) << progressUnitShift, c.unit);
        ASSERT_EQ(sim::dialog().ranges.size(), 1u);
        EXPECT_EQ(sim::dialog().ranges[0], MAKELPARAM(0, c.range));
        // 1048576 + 2 * 2147483647 = 4296015870, summed in 64 bits so the total cannot wrap.
        const int64_t total = 1048576 + 2 * int64_t(0x7FFFFFFF);
        EXPECT_EQ(progressTotal, total);
        /* The bar is told only where it moves, and past the configured
         * total it is held at its end. */
        const std::vector<WPARAM> &positions = sim::dialog().positions;
        for (size_t i = 1; i < positions.size(); ++i)
            EXPECT_LT(positions[i - 1], positions[i]);
        // A zero range means the bar is never positioned.
        ASSERT_EQ(positions.empty(), c.range == 0) << c.range;
        if (!positions.empty()) {
            // Every case but the last is held at its range. In the last, 4296015870 / 262144 =
            // 16387, which is below 49151.
            EXPECT_EQ(positions.back(), std::min<WPARAM>(WPARAM(total / c.unit), c.range));
        }
    }
}

// 6144 reports of 10240 bytes add up to exactly 60 MiB, which matches the configured saver size.
INT_PTR CALLBACK flushSixtyMegabytesDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return progressDialogProc(window, message, wParam, lParam);
    if (message == WM_PAINT) {
        for (int i = 0; i < 6144; ++i)
            advanceProgress(10240);
        closeProgress();
    }
    return FALSE;
}

TEST_F(ProgressTest, BarIsToldOnlyWhereItVisiblyMoves)
{
    /* 60 MiB in 10 KB buffers: 6144 reports. The bar takes a step at least
     * every 1/512 of its range and ends within the last one. */
    packageConfig = PackageConfig{};
    packageConfig.saverSize = 60u << 20;
    DialogBoxParamA(nullptr, MAKEINTRESOURCEA(IDD_PROGRESS), nullptr, flushSixtyMegabytesDialog, 0);
    const std::vector<WPARAM> &positions = sim::dialog().positions;
    ASSERT_FALSE(positions.empty());
    // The range is 61440 units. Between 256 and 513 updates, with steps of at most 240 units and a
    // last position of at least 61320.
    EXPECT_LE(positions.size(), 513u);
    EXPECT_GE(positions.size(), 256u);
    EXPECT_GE(positions.back(), WPARAM(61440 - 61440 / 512));
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_LE(positions[i] - positions[i - 1], WPARAM(61440 / 256));
}

TEST_F(ProgressTest, WindowIsCentredOnePixelLarger)
{
    // The odd width 801 checks how centring rounds.
    for (auto [width, height] : {std::pair{1024, 768}, std::pair{801, 600}}) {
        SCOPED_TRACE(width);
        SetUp();
        packedWithWindow();
        package.install();
        sim::setDesktopSize(width, height);
        run();
        ASSERT_TRUE(sim::dialog().created);
        const RECT &rect = sim::dialog().rect;
        const RECT &initial = sim::dialog().initialRect;
        int w = initial.right - initial.left + 1;
        int h = initial.bottom - initial.top + 1;
        EXPECT_EQ(rect.right - rect.left, w);
        EXPECT_EQ(rect.bottom - rect.top, h);
        // Centring adds one before halving, so odd leftover space rounds the offset up.
        EXPECT_EQ(rect.left, (width + 1 - w) / 2);
        EXPECT_EQ(rect.top, (height + 1 - h) / 2);
    }
}

TEST_F(ProgressTest, PackedRunInsideTheWindow)
{
    packedWithWindow();
    package.install();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(contents("MYSAVER.SCR"), package.saver + package.append1);

    const sim::DialogState &dialog = sim::dialog();
    EXPECT_TRUE(dialog.ended);
    EXPECT_EQ(dialog.endResult, 1);
    EXPECT_EQ(dialog.text1001, "Installing Quorbell Sample...");
    // The range is 42010 / 1024 = 41.
    EXPECT_EQ(dialog.ranges, std::vector<LPARAM>{MAKELPARAM(0, (30000 + 12000 + 10) / 1024)});
    /* Full buffers only: each stream's last partial buffer is not reported. */
    EXPECT_EQ(dialog.positions, (std::vector<WPARAM>{10, 20, 30}));
    EXPECT_FALSE(installPending);

    /* The window is ended before the result is shown. */
    std::vector<std::string> order;
    // Keeps only the three calls whose relative order matters.
    for (const std::string &name : traceNames())
        if (name == "EndDialog" || name == "MessageBoxA" || name == "SetForegroundWindow")
            order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"SetForegroundWindow", "EndDialog", "MessageBoxA"}));
}

// Repeated paints deliver MSG_START_INSTALL more than once, yet the package is opened only once
// and the output is still correct.
TEST_F(ProgressTest, RunStartsOnlyOnceThoughPaintsRepeat)
{
    packedWithWindow();
    package.install();
    sim::repaintDialogOnPump(true);  /* every pump pass finds a WM_PAINT for the dialog */
    package.saver = patternBytes(400000, 3);
    package.install();
    run();
    size_t starts = 0, paints = 0;
    for (UINT message : sim::dialogMessages()) {
        starts += message == MSG_START_INSTALL;
        paints += message == WM_PAINT;
    }
    EXPECT_GT(paints, 1u);
    EXPECT_GT(starts, 1u);
    size_t packageOpens = 0;
    for (const sim::Call &call : sim::callsNamed("CreateFileW"))
        packageOpens += call.args.at(0) == PACKAGE_PATH;
    // Counts only the opens of the package path, not those of the output files.
    EXPECT_EQ(packageOpens, 1u);
    EXPECT_EQ(contents("MYSAVER.SCR"), package.saver + package.append1);
}

TEST_F(ProgressTest, RunGoesOnWhenTheWindowCannotBeCreated)
{
    packedWithWindow();
    package.install();
    // The first DialogBoxParamA fails, so the install must run with no window and still report
    // success.
    sim::failCall("DialogBoxParamA", 1);
    EXPECT_EQ(run(), EXIT_INSTALLED);
    EXPECT_FALSE(sim::dialog().created);
    EXPECT_EQ(contents("MYSAVER.SCR"), package.saver + package.append1);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Installed."});
}

TEST_F(ProgressTest, NoWindowWhenQuietStoredOrWithoutText)
{
    const struct {
        const char *what;
        uint32_t flags;
        const char *text;
    } cases[] = {
        {"quiet", PKG_PACKED | PKG_QUIET, "Installing..."},
        {"no progress text", PKG_PACKED, ""},
        {"stored", 0, "Installing..."},
    };
    // Each case starts from the packed setup and changes only the flags and the progress text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        packedWithWindow();
        package.config.flags = c.flags;
        package.setText(package.config.progressText, c.text);
        package.install();
        run();
        EXPECT_FALSE(sim::dialog().created);
        EXPECT_EQ(contents("MYSAVER.SCR"), package.saver + package.append1);
        EXPECT_TRUE(sim::callsNamed("DialogBoxParamA").empty());
    }
}

} // namespace
