/*
 * events.cpp - the event handler (the firmware's only way into the
 * application after TAP_Main), the idle scheduler that runs every timer,
 * and action mode.
 *
 * Timers are ticks compared as signed differences, so they hold across the
 * tick's wrap; 0 means not armed. Each test reads the tick anew, since the
 * operations the scheduler calls (searches, roll-ins) take time themselves.
 */
#include "app/app.h"
#include "feeds/feeds.h"
#include "osd/osd.h"
#include "platform/tap.h"
#include "settings/settings.h"
#include "state/state.h"

/* [SECTION] Action mode */

#define ACTION_TICKS (10 * TICKS_PER_SECOND) /* action mode lasts 10 s after its renewal */

/* StartAction - starts or extends action mode by ten seconds. */
void StartAction(void) {
  actionmode = 1;
  actiontick = TickAfter(TAP_GetTick(), ACTION_TICKS);
}

/* ArmedAndReached - the timer is armed and the tick is at or past it. */
static int ArmedAndReached(uint32_t timer) {
  return timer != 0 && TickReached(TAP_GetTick(), timer);
}

/* ArmedAndPassed - the timer is armed and the tick is strictly past it. */
static int ArmedAndPassed(uint32_t timer) {
  return timer != 0 && TickPassed(TAP_GetTick(), timer);
}

/* [SECTION] Idle scheduler */

/* UpdateSearch - the timed search for new items while the ticker is closed,
 * then the next one armed. The store then holds only the new items
 * (tickupdate); they go to the badge or straight to the ticker. */
static void UpdateSearch(void) {
  if (titleinfo == 0) {
    ReceiveRSS(1);
    if (availablefeeds > 0) {
      tickupdate = 1;
      if (doupdate == 1) {
        showupdate = 1;
        ShowUpdate(availablefeeds);
      } else {
        StartAction();
        ShowTickerItem(0);
      }
    }
  }
  /* Read after the search; minutes to ticks in unsigned arithmetic. */
  updatetick = TickAfter(TAP_GetTick(), (uint32_t)updatedurationtime * TICKS_PER_MINUTE);
}

/* EndOrHoldAction - ends action mode when its time has come, handing a
 * held-back ticker key to the firmware then (sendkey), else keeps the
 * firmware's keys off and the colour feed icon on the ticker. */
static void EndOrHoldAction(void) {
  if (ArmedAndReached(actiontick)) {
    actiontick = 0;
    actionmode = 0;
    TAP_EnterNormal();
    if (titleinfo == 1) ShowTickerIcon(0);
    /* A quick second ticker key closed the ticker: the firmware gets it now. */
    if (sendkey == 1) TAP_GenerateEvent(EVT_KEY, RKEY_Ticker, RKEY_Ticker);
  } else if (actionmode == 1 && titleinfo == 1) {
    ShowTickerIcon(1);
    TAP_ExitNormal();
  }
}

/* TickerStep - the ticker's next item once the current one has had its
 * time; after the last, the end of the pass (ShowTickerItem). */
static void TickerStep(void) {
  if (titleinfo != 1 || fullinfo != 0 || !ArmedAndPassed(showtick)) return;
  if (tickupdate == 0 || (tickupdate == 1 && availablefeeds >= 2)) {
    ShowTickerItem(currenttitle + 1);
  } else if (scrollmode == 0) {
    HideTicker();
  }
  /* Endless with a single new item: it stays on the bar. */
}

/* EndNotice - the notice line's 3 s are over: it goes, and after a fatal
 * start-up error the TAP ends with it. */
static void EndNotice(void) {
  HideLog();
  if (tapexit == 1) TAP_Exit();
}

/* IdleScheduler - serves every timer, in a fixed order, on one idle event,
 * and renews action mode while a screen holds the keys. */
void IdleScheduler(void) {
  if (ArmedAndReached(debugtick)) EndNotice();

  /* A search that falls due under the settings menu would draw over it; it
   * waits, armed, for the first idle event after the menu has closed. */
  if (menuisActive != 1 && ArmedAndReached(updatetick)) UpdateSearch();
  if (doupdate == 0) updatetick = 0;

  if (menuisActive != 1 && ArmedAndPassed(autostarttick)) {
    autostarttick = 0;
    SearchAndShowTicker();
  }

  if (ArmedAndReached(showupdatetick)) HideUpdate();
  if (ArmedAndReached(hidetick)) HideTicker();

  if (menuisActive != 1) {
    EndOrHoldAction();
    TickerStep();
  }

  /* Open screens keep the keys; so does a ticker showing an item in Active
   * mode. The no-news notice (hidetick armed) leaves action mode off. */
  if (fullinfo == 1) {
    StartAction();
  } else if (menuisActive == 1) {
    StartAction();
  }
  if (activemode == 1 && titleinfo == 1 && hidetick == 0) StartAction();
}

/* [SECTION] Event handler */

/* HostMenu - answers a command of the host-menu launcher (HOSTMENU_* in
 * app.h): ends the TAP (after saving an open menu's options) or opens the
 * menu (closing the info window, the ticker and a download's notice). */
static uint32_t HostMenu(uint32_t command) {
  switch (command) {
    case HOSTMENU_NONE:
      return HOSTMENU_ANSWER_NONE;
    case HOSTMENU_EXIT:
      /* At once: nothing is closed. Only changes made in an open menu are
       * saved, since its close would have saved them. */
      if (menuisActive == 1) SaveOptions();
      TAP_Exit();
      return HOSTMENU_ANSWER_DONE;
    case HOSTMENU_SETTINGS:
      tmscmenu = 1;
      if (fullinfo == 1) HideInfo();
      if (titleinfo == 1) HideTicker();
      selecteditem = 0;
      ShowMenu(0);
      /* A download's notice would cover the menu's title. It goes once the
       * menu is up, so the firmware's element 1 stays off in between. */
      HideDownloadNotice();
      return HOSTMENU_ANSWER_DONE;
    case HOSTMENU_QUERY3:
      return HOSTMENU_ANSWER_QUERY3;
    case HOSTMENU_QUERY4:
      return HOSTMENU_ANSWER_NONE;
    case HOSTMENU_QUERY5:
    case HOSTMENU_QUERY6:
      return HOSTMENU_ANSWER_DONE;
    default:
      return HOSTMENU_ANSWER_NONE;
  }
}

/* TAP_EventHandler - the firmware's call for every event: host-menu
 * commands, keys and idle events. */
extern "C" uint32_t TAP_EventHandler(uint32_t event, uint32_t param1, uint32_t param2) {
  uint32_t code = event & 0xFFFFu;
  if (code == EVT_HOSTMENU) return HostMenu(param1);

  /* Outside plain TV the application stays out of the way unless
   * something of it is on screen or it holds the keys. */
  uint32_t state = 0, subState = 0;
  TAP_GetState(&state, &subState);
  int normalTv = state == STATE_Normal && subState == SUBSTATE_Normal;
  if (!normalTv && titleinfo == 0 && menuisActive == 0 && actionmode == 0) return param1;

  if (lang != LAN_German) lang = LAN_English;

  if (code == EVT_KEY) return menuisActive == 1 ? MenuKeys(param1) : TickerKeys(param1);
  if (code != EVT_IDLE) return param1;

  IdleScheduler();
  return param1;
}
