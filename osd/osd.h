/*
 * osd.h - the screens: ticker bar, info window, settings menu, status
 * indicators and notices.
 */
#ifndef NOVTI_OSD_OSD_H
#define NOVTI_OSD_OSD_H

#include <stdint.h>

/* [SECTION] Ticker bar (ticker.cpp) */
int ShowTicker(int item);
void HideTicker(void);

/* [SECTION] Info window (info.cpp) */
int ShowInfo(int item, int firstLine);
void HideInfo(void);
int texttolines(char *buffer);

/* [SECTION] Settings menu (menu.cpp) */
void ShowMenu(int row);
void HideMenu(void);

/* [SECTION] Status indicators and notices (status.cpp) */
int ShowSearch(int frame);
void HideSearch(void);
int ShowUpdate(int number);
void HideUpdate(void);
void ShowLog(const char *text);
void HideLog(void);

#endif
