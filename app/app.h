/*
 * app.h - what the application core offers the other folders and the tests:
 * action mode, the key handlers, the start-up helpers.
 */
#ifndef NOVTI_APP_APP_H
#define NOVTI_APP_APP_H

#include <stdint.h>

/* The host-menu event (EVT_HOSTMENU): the sub-commands the launcher sends
 * in param1 and the answers it gets back. Only 1 and 2 act; the launcher's
 * protocol fixes the answers of the others, including 0x1000003 for 3,
 * whose meaning is the launcher's own. */
enum HostMenuCommand {
  HOSTMENU_NONE = 0,
  HOSTMENU_EXIT = 1,     /* "End TAP" */
  HOSTMENU_SETTINGS = 2, /* "Open settings" */
  HOSTMENU_QUERY3 = 3,
  HOSTMENU_QUERY4 = 4,
  HOSTMENU_QUERY5 = 5,
  HOSTMENU_QUERY6 = 6
};
#define HOSTMENU_ANSWER_NONE 0u
#define HOSTMENU_ANSWER_DONE 1u
#define HOSTMENU_ANSWER_QUERY3 0x1000003u

/* Starts or extends action mode by ten seconds (1000 ticks). */
void StartAction(void);

/* [SECTION] A ticker run (run.cpp) */
/* Wires the searches' hooks to the screens: progress bar, search symbol,
 * notices (TAP_Main first of all; ResetState). */
void WireSearchHooks(void);
/* Shows an item of the store on the bar (item 0 makes the store's items
 * known); past the end, the end of the pass: the bar closes (result 0) or
 * starts over. */
int ShowTickerItem(int item);
/* Shows the first item of the store in action mode, or the no-news notice
 * when the store is empty. */
void ShowFirstItem(void);
/* Starts a ticker run: the wait notice, a full search, then ShowFirstItem. */
void SearchAndShowTicker(void);

/* Key handling while the menu is closed (ticker and info window) and while
 * it is shown; result 0 consumes the key, the key code hands it on. */
uint32_t TickerKeys(uint32_t key);
uint32_t MenuKeys(uint32_t key);

/* Runs the idle scheduler once. */
void IdleScheduler(void);

/* Time since boot in hundredths of a second, 0 when it cannot be read. */
uint32_t GetUptime(void);

#endif
