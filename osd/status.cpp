/*
 * status.cpp - the small status elements: the turning search symbol and the
 * new-items badge in the lower left corner, the notice line near the top
 * of the screen, and the notices of the start-up check and the downloads.
 */
#include "osd/osd.h"
#include "osd/resources/resources.h"
#include "platform/tap.h"
#include "state/state.h"

#define NOTICE_TICKS (3 * TICKS_PER_SECOND) /* the notice line stays 3 s */
#define BADGE_TICKS (10 * TICKS_PER_SECOND) /* the new-items badge stays 10 s */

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

/* ShowUpdate - shows the badge with the number of new items for 10 s
 * (showupdatetick). */
int ShowUpdate(int number) {
  if (updateinfo == 0) updateregion = TAP_Osd_Create(40, 500, 84, 42, 0, OSD_Flag_Plane);
  char text[16];
  TAP_SPrint(text, "%d", number);
  TAP_Osd_PutGd(updateregion, 0, 0, &_updateGd, 1);
  FM_PutString(updateregion, 38, 10, 84, text, 0xFF181818u, 0, &Franklin_Gothic_Medium_14_FontData,
               0, 1);
  updateinfo = 1;
  showupdatetick = TickAfter(TAP_GetTick(), BADGE_TICKS);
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

/* ShowLog - shows a one-line notice for 3 s (debugtick); a notice already
 * on screen is drawn over and its 3 s start again. The firmware's element
 * 1 is off while it is shown (HideLog gives it back). */
void ShowLog(const char *text) {
  TAP_SysOsdControl(1, 0);
  if (debugtick == 0) logregion = TAP_Osd_Create(30, 65, 660, 30, 0, OSD_Flag_Top);
  TAP_Osd_Draw3dBoxFill(logregion, 0, 0, 660, 30, 0xFF7F7F7Fu, 0xFF7F7F7Fu, 0xFF181818u);
  TAP_Osd_PutS(logregion, 3, 6, 657, text, 0xFFFFFFE0u, 0xFF181818u, 0, 0, 0, 1);
  debugtick = TickAfter(TAP_GetTick(), NOTICE_TICKS);
  TAP_Osd_Sync();
}

/* HideLog - removes the notice line and gives the firmware its element 1
 * back (unless the menu holds it off). */
void HideLog(void) {
  if (debugtick != 0) TAP_Osd_Delete(logregion);
  /* The settings menu holds element 1 off until it closes itself. */
  if (menuisActive != 1) TAP_SysOsdControl(1, 1);
  debugtick = 0;
  TAP_Osd_Sync();
}

/* HideDownloadNotice - closes a notice that is still up, unless it is a
 * start-up error's: that one is read to its end, and then the TAP ends. */
void HideDownloadNotice(void) {
  if (debugtick != 0 && tapexit != 1) HideLog();
}

/* ShowStartError - the notice of a start-up error that ends the TAP. */
void ShowStartError(int notice) {
  if (notice < 0 || notice >= NOTICEROWS) return;
  /* The text goes in as an argument, never as the format. */
  TAP_SPrint(LogBuffer, "%s", notices[notice][TextColumn()]);
  ShowLog(LogBuffer);
}

/* ShowLoadFailed - the notice of a feed that could not be downloaded. */
void ShowLoadFailed(int feedNumber, int32_t status) {
  TAP_SPrint(LogBuffer, notices[NOTICE_LOADFAILED][TextColumn()], feedNumber, (int)status);
  ShowLog(LogBuffer);
}

/* ShowReadFailed - the notice of a download that could not be read; the
 * file name is an argument of the table's format, never the format. */
void ShowReadFailed(const char *file) {
  TAP_SPrint(LogBuffer, notices[NOTICE_READFAILED][TextColumn()], file);
  ShowLog(LogBuffer);
}
