/*
 * status.cpp - the small status elements: the turning search symbol and the
 * new-items badge in the lower left corner, and the notice line near the
 * top of the screen, which also ends the application after a fatal
 * start-up error.
 */
#include "app/state.h"
#include "osd/osd.h"
#include "osd/resources/resources.h"
#include "platform/tap.h"

/* [SECTION] Search symbol */

/* ShowSearch - draws frame 0, 1 or 2 of the search symbol. */
int ShowSearch(int frame) {
  if (searchinfo == 0) searchregion = TAP_Osd_Create(40, 500, 32, 42, 0, OSD_Flag_Plane);
  const ImageHeader *image = &_update_1Gd;
  if (frame == 1) image = &_update_2Gd;
  if (frame == 2) image = &_update_3Gd;
  TAP_Osd_PutGd(searchregion, 0, 0, image, 1);
  searchinfo = 1;
  TAP_Osd_Sync();
  return 1;
}

/* HideSearch - removes the search symbol. */
void HideSearch(void) {
  /* The handle may belong to another region once this one is gone. */
  if (searchinfo != 0) TAP_Osd_Delete(searchregion);
  searchinfo = 0;
  TAP_Osd_Sync();
}

/* [SECTION] New-items badge */

/* ShowUpdate - shows the badge with the number of new items for 10 s. */
int ShowUpdate(int number) {
  if (updateinfo == 0) updateregion = TAP_Osd_Create(40, 500, 84, 42, 0, OSD_Flag_Plane);
  char text[16];
  TAP_SPrint(text, "%d", number);
  TAP_Osd_PutGd(updateregion, 0, 0, &_updateGd, 1);
  FM_PutString(updateregion, 38, 10, 84, text, 0xFF181818u, 0, &Franklin_Gothic_Medium_14_FontData,
               0, 1);
  updateinfo = 1;
  showupdatetick = TickAfter(TAP_GetTick(), 1000);
  TAP_Osd_Sync();
  return 1;
}

/* HideUpdate - removes the badge. */
void HideUpdate(void) {
  if (updateinfo != 0) TAP_Osd_Delete(updateregion);
  updateinfo = 0;
  showupdatetick = 0;
  TAP_Osd_Sync();
}

/* [SECTION] Notice line */

/* ShowLog - shows a one-line notice for 3 s; a notice already on screen is
 * drawn over and its 3 s start again. */
void ShowLog(const char *text) {
  TAP_SysOsdControl(1, 0);
  if (debugtick == 0) logregion = TAP_Osd_Create(30, 65, 660, 30, 0, OSD_Flag_Top);
  TAP_Osd_Draw3dBoxFill(logregion, 0, 0, 660, 30, 0xFF7F7F7Fu, 0xFF7F7F7Fu, 0xFF181818u);
  TAP_Osd_PutS(logregion, 3, 6, 657, text, 0xFFFFFFE0u, 0xFF181818u, 0, 0, 0, 1);
  debugtick = TickAfter(TAP_GetTick(), 300);
  TAP_Osd_Sync();
}

/* HideLog - removes the notice line; after a fatal error the TAP ends. */
void HideLog(void) {
  if (debugtick != 0) TAP_Osd_Delete(logregion);
  /* The settings menu holds element 1 off until it closes itself. */
  if (menuisActive != 1) TAP_SysOsdControl(1, 1);
  debugtick = 0;
  TAP_Osd_Sync();
  if (tapexit == 1) TAP_Exit();
}
