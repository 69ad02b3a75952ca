/* The progress window and the throttled message pump that keeps it alive
 * while the install runs inside its message handling. */
#ifndef QUORBELL_PROGRESS_WINDOW_H
#define QUORBELL_PROGRESS_WINDOW_H

#include "install_state.h"
#include "platform.h"

#include <cstdint>

constexpr UINT MSG_START_INSTALL = WM_USER + 3;
constexpr uint32_t PUMP_INTERVAL = 128;
constexpr unsigned PAINT_RUN_LIMIT = 3;

/* Connects the block stream's hooks to advanceProgress and pumpMessages. */
void installProgressHooks();

/* Shows the modal progress window; `run` starts from its first paint and
 * the call returns once the run has ended the dialog. When the window cannot
 * be created it returns at once, installPending still set. */
void showProgressWindow(void (*run)());

INT_PTR CALLBACK progressDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void advanceProgress(uint32_t byteCount);
void pumpMessages();

#endif
