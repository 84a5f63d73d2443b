/*
 * app.h - what the application core offers the other folders and the tests:
 * action mode, the key handlers, the start-up helpers.
 */
#ifndef NOVTI_APP_APP_H
#define NOVTI_APP_APP_H

#include <stdint.h>

/* Starts or extends action mode by ten seconds (1000 ticks). */
void StartAction(void);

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
