// app_events_test.cpp - the event handler and its idle scheduler: the
// host-menu answers, the gate, the firing rule of every timer, the order of
// the scheduler's steps, action mode over time, and the timed update search.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/app.h"
#include "feeds/twins.h"
#include "osd/osd.h"
#include "osd/resources/resources.h"
#include "settings/settings.h"
#include "state/state.h"
#include "tests/app_support.h"
#include "tests/cases.h"
#include "tests/feeds_support.h"
#include "tests/harness.h"
#include "tests/http_server.h"
#include "tests/screen_compare.h"

namespace {

using novti_test::PrintTo;

using app_test::IdleThrough;
using app_test::OptionsRecord;

const std::vector<int> kAutostartOff = {0, 1, 1, 4, 1, 7, 1, 9};
const std::vector<std::string> kThreeTitles = {"Alpha rises", "Beta falls", "Gamma waits"};

// A receiver whose feed list is either the switched-off feed (searches find
// nothing) or one feed served by a local HTTP server.
class EventTest : public novti_test::ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    WriteFile(app_test::kFeedList, app_test::kDisabledFeed);
  }
  void Options(const std::vector<int> &bytes) {
    WriteFile(app_test::kOptions, OptionsRecord(bytes));
  }
  void ServeNews(const std::vector<std::string> &titles) {
    server.Route("/news.xml", app_test::Rss("Spine News", titles));
    WriteFile(app_test::kFeedList, server.Url("/news.xml") + ";1\n");
  }
  int NewsRequests() { return app_test::Hits(server, "/news.xml"); }
  // Whether a log line since the last look contains `part`.
  static bool Logged(const std::string &part) {
    std::vector<std::string> lines = rx::TakeLog();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string &l) { return l.find(part) != std::string::npos; });
  }
  // Index of the first journal line from `from` on that contains `part`.
  static size_t Find(const std::vector<std::string> &journal, size_t from,
                     const std::string &part) {
    for (size_t i = from; i < journal.size(); ++i)
      if (journal[i].find(part) != std::string::npos) return i;
    return std::string::npos;
  }

  novti_test::HttpServer server;
};

// [SECTION] Host-menu event

struct HostMenuCase {
  uint32_t command;
  uint32_t result;
};

void PrintTo(const HostMenuCase &c, std::ostream *os) {
  *os << "command " << c.command << " answered " << c.result;
}

class HostMenuTest : public EventTest,
                     public ::testing::WithParamInterface<std::tuple<HostMenuCase, bool>> {};

TEST_P(HostMenuTest, AnswersWhateverTheFirmwareState) {
  auto [c, gateClosed] = GetParam();
  Options(kAutostartOff);
  Start();
  if (gateClosed) rx::SetState(1, 0);
  const int regions = rx::RegionCount();

  EXPECT_EQ(rx::Launcher(c.command), c.result);
  if (c.command == 1) {
    EXPECT_TRUE(rx::TapEnded());
  } else if (c.command == 2) {
    EXPECT_FALSE(rx::TapEnded());
    EXPECT_EQ(menuisActive, 1);
    EXPECT_EQ(tmscmenu, 1);
    EXPECT_EQ(selecteditem, 0);
    EXPECT_TRUE(HasText("NOVTI Settings"));
  } else {
    EXPECT_FALSE(rx::TapEnded());
    EXPECT_EQ(rx::RegionCount(), regions);
    EXPECT_EQ(menuisActive, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, HostMenuTest,
    ::testing::Combine(::testing::Values(HostMenuCase{0, 0}, HostMenuCase{1, 1}, HostMenuCase{2, 1},
                                         HostMenuCase{3, 0x1000003}, HostMenuCase{4, 0},
                                         HostMenuCase{5, 1}, HostMenuCase{6, 1}, HostMenuCase{7, 0},
                                         HostMenuCase{8, 0}, HostMenuCase{9, 0},
                                         // the whole value counts, not its low bits
                                         HostMenuCase{0x10002, 0}, HostMenuCase{0xFFFFFFFF, 0}),
                       ::testing::Bool()),
    [](const auto &info) {
      return "Command" + std::to_string(std::get<0>(info.param).command) +
             (std::get<1>(info.param) ? "GateClosed" : "PlainTv");
    });

TEST_F(EventTest, ExitCommandEndsAtOnceWithoutClosingOrSaving) {
  Start();  // autostart: the no-news notice is on the bar
  ASSERT_EQ(titleinfo, 1);
  const std::string stored = ReadFile(app_test::kOptions);
  scrollspeed = 0;  // a change that a save would write

  EXPECT_EQ(rx::Launcher(1), 1u);
  EXPECT_TRUE(rx::TapEnded());
  EXPECT_EQ(titleinfo, 1);  // the ticker was not hidden first
  EXPECT_EQ(ReadFile(app_test::kOptions), stored);
}

TEST_F(EventTest, ExitCommandWithTheMenuOpenSavesItsChanges) {
  Options(kAutostartOff);
  Start();
  ASSERT_EQ(rx::Launcher(2), 1u);
  for (int i = 0; i < 3; ++i) rx::Key(RKEY_Down);  // the scroll speed's row
  rx::Key(RKEY_Right);
  ASSERT_EQ(scrollspeed, 5);
  ASSERT_EQ(ReadFile(app_test::kOptions), OptionsRecord(kAutostartOff));

  EXPECT_EQ(rx::Launcher(1), 1u);
  EXPECT_TRUE(rx::TapEnded());
  EXPECT_EQ(ReadFile(app_test::kOptions), OptionsRecord({0, 1, 1, 5, 1, 7, 1, 9}));
  EXPECT_EQ(novti_test::DiskFolderNames(disk.path(), app_test::kSettings),
            app_test::kSettingsFiles);
}

TEST_F(EventTest, MenuCommandClosesInfoWindowAndTicker) {
  ServeNews(kThreeTitles);
  Start();
  ASSERT_TRUE(HasText("1/3"));
  rx::Key(RKEY_Info);
  ASSERT_EQ(fullinfo, 1);

  EXPECT_EQ(rx::Launcher(2), 1u);
  EXPECT_EQ(fullinfo, 0);
  EXPECT_EQ(titleinfo, 0);
  EXPECT_EQ(menuisActive, 1);
  EXPECT_EQ(selecteditem, 0);
  EXPECT_TRUE(HasText("NOVTI Settings"));
  EXPECT_FALSE(HasText("1/3"));
}

TEST_F(EventTest, OnlyTheLowSixteenBitsOfTheEventCodeCount) {
  Options(kAutostartOff);
  Start();
  EXPECT_EQ(TAP_EventHandler(0xABCD0B00u, 3, 0), 0x1000003u);
  EXPECT_EQ(TAP_EventHandler(0x00010B00u, 5, 0), 1u);
  EXPECT_EQ(TAP_EventHandler(0x00020200u, 77, 0), 77u);  // neither key nor idle
  EXPECT_FALSE(HasText("No News found!"));
  // A key event: the ticker key is consumed and runs a search.
  EXPECT_EQ(TAP_EventHandler(0x10000100u, RKEY_Ticker, 0), 0u);
  EXPECT_TRUE(HasText("No News found!"));
}

// [SECTION] Gate

struct StatePair {
  uint32_t state, subState;
};

void PrintTo(const StatePair &c, std::ostream *os) {
  *os << "state " << c.state << "/" << c.subState;
}
enum class Shown { Nothing, Ticker, ActionMode, Menu };
void PrintTo(Shown shown, std::ostream *os) {
  static const char *const kNames[] = {"nothing", "ticker", "action mode", "menu"};
  *os << kNames[static_cast<int>(shown)];
}

std::string GateName(const StatePair &p, Shown shown) {
  static const char *const kinds[] = {"Nothing", "Ticker", "ActionMode", "Menu"};
  return "State" + std::to_string(p.state) + "Sub" + std::to_string(p.subState) +
         kinds[static_cast<int>(shown)];
}

class GateTest : public EventTest,
                 public ::testing::WithParamInterface<std::tuple<StatePair, Shown>> {};

TEST_P(GateTest, ActsInPlainTvOrWhileSomethingIsShown) {
  auto [pair, shown] = GetParam();
  const bool plainTv = pair.state == 0 && pair.subState == 0x1F;
  // Nothing and Menu wait for a delayed autostart; Ticker starts at once
  // (the no-news notice); ActionMode has autostart off.
  if (shown == Shown::Nothing || shown == Shown::Menu) config.uptime = 19.5;
  if (shown == Shown::ActionMode) Options(kAutostartOff);
  Start();

  switch (shown) {
    case Shown::Nothing:
      rx::SetState(pair.state, pair.subState);
      rx::Wait(1);
      EXPECT_EQ(titleinfo, plainTv ? 1 : 0);
      if (plainTv) break;
      // Keys go back untouched and the due autostart waits for the gate.
      EXPECT_EQ(TAP_EventHandler(EVT_KEY, RKEY_Ticker, RKEY_Ticker), RKEY_Ticker);
      EXPECT_EQ(titleinfo, 0);
      EXPECT_NE(autostarttick, 0u);
      rx::SetState(0, 0x1F);
      IdleThrough(rx::Now());
      EXPECT_TRUE(HasText("No News found!"));
      EXPECT_EQ(autostarttick, 0u);
      break;
    case Shown::Ticker:
      ASSERT_TRUE(HasText("No News found!"));
      rx::SetState(pair.state, pair.subState);
      EXPECT_EQ(TAP_EventHandler(EVT_KEY, RKEY_Ticker, RKEY_Ticker), 0u);
      EXPECT_EQ(actionmode, 1);
      rx::Wait(3.1);  // the notice's closing time is served
      EXPECT_FALSE(HasText("No News found!"));
      EXPECT_EQ(titleinfo, 0);
      break;
    case Shown::ActionMode:
      StartAction();
      rx::SetState(pair.state, pair.subState);
      rx::Wait(10.1);  // the end of action mode is served
      EXPECT_EQ(actionmode, 0);
      EXPECT_EQ(TAP_EventHandler(EVT_KEY, RKEY_Ticker, RKEY_Ticker), plainTv ? 0u : RKEY_Ticker);
      break;
    case Shown::Menu:
      ASSERT_EQ(rx::Launcher(2), 1u);
      rx::SetState(pair.state, pair.subState);
      rx::Wait(1);  // the autostart falls due under the menu and waits
      EXPECT_EQ(titleinfo, 0);
      EXPECT_NE(autostarttick, 0u);
      EXPECT_TRUE(HasText("NOVTI Settings"));
      rx::Key(RKEY_Exit);
      ASSERT_EQ(menuisActive, 0);
      rx::SetState(0, 0x1F);
      IdleThrough(rx::Now());  // the first idle event after the close runs it
      EXPECT_EQ(titleinfo, 1);
      EXPECT_EQ(autostarttick, 0u);
      EXPECT_TRUE(HasText("No News found!"));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(States, GateTest,
                         ::testing::Combine(::testing::Values(StatePair{0, 0x1F}, StatePair{0, 0},
                                                              StatePair{1, 0x1F}, StatePair{5, 3}),
                                            ::testing::Values(Shown::Nothing, Shown::Ticker,
                                                              Shown::ActionMode, Shown::Menu)),
                         [](const auto &info) {
                           return GateName(std::get<0>(info.param), std::get<1>(info.param));
                         });

// [SECTION] Timers

class TimerTest;

struct TimerCase {
  const char *name;
  bool strict;  // fires only when the tick is strictly past the timer
  std::function<void(TimerTest &)> setup;
  std::function<uint32_t(TimerTest &)> arm;  // returns the armed timer
  std::function<bool(TimerTest &)> fired;
};

// Where the clock starts: at the uptime, or so that the deadlines lie
// across the tick's 32-bit wrap, start at it, or just after it.
struct ClockStart {
  const char *name;
  std::optional<uint32_t> tick;
};

const ClockStart kClockStarts[] = {{"AtUptime", std::nullopt},
                                   {"BeforeTheWrap", 0xFFFFFFFFu - 100},
                                   {"AtTheWrap", 0u},
                                   {"AfterTheWrap", 50u}};

class TimerTest : public EventTest,
                  public ::testing::WithParamInterface<std::tuple<TimerCase, ClockStart>> {
 public:
  using EventTest::NewsRequests;
  using EventTest::Options;
  using EventTest::ServeNews;
  bool Shows(const std::string &part) { return HasText(part); }
  int requestsBefore = 0;
};

TEST_P(TimerTest, FiresAtItsTick) {
  const auto &[c, clock] = GetParam();
  c.setup(*this);
  config.startTick = clock.tick;
  Start();
  const uint32_t timer = c.arm(*this);
  ASSERT_NE(timer, 0u);
  ASSERT_GT(static_cast<int32_t>(timer - rx::Now()), 1);

  IdleThrough(timer - 1);
  EXPECT_FALSE(c.fired(*this)) << "one tick early";
  IdleThrough(timer);
  EXPECT_EQ(c.fired(*this), !c.strict) << "at the tick";
  IdleThrough(timer + 1);
  EXPECT_TRUE(c.fired(*this)) << "one tick past";
}

INSTANTIATE_TEST_SUITE_P(
    Timers, TimerTest,
    ::testing::Combine(
        ::testing::Values(
            TimerCase{"NoticeLine", false, [](TimerTest &t) { t.Options(kAutostartOff); },
                      [](TimerTest &) {
                        ShowLog("Timer notice");
                        return debugtick;
                      },
                      [](TimerTest &t) { return !t.Shows("Timer notice"); }},
            TimerCase{"Badge", false, [](TimerTest &t) { t.Options(kAutostartOff); },
                      [](TimerTest &) {
                        ShowUpdate(5);
                        return showupdatetick;
                      },
                      [](TimerTest &t) { return updateinfo == 0 && !t.Shows("5"); }},
            TimerCase{"NoNewsNotice", false, [](TimerTest &) {},
                      [](TimerTest &) { return hidetick; },
                      [](TimerTest &t) { return titleinfo == 0 && !t.Shows("No News found!"); }},
            TimerCase{"ActionMode", false, [](TimerTest &t) { t.Options(kAutostartOff); },
                      [](TimerTest &) {
                        StartAction();
                        return actiontick;
                      },
                      [](TimerTest &) { return actionmode == 0; }},
            TimerCase{"TickerStep", true, [](TimerTest &t) { t.ServeNews(kThreeTitles); },
                      [](TimerTest &) { return showtick; },
                      [](TimerTest &t) { return t.Shows("2/3"); }},
            TimerCase{"UpdateSearch", false,
                      [](TimerTest &t) {
                        t.ServeNews(kThreeTitles);
                        t.Options({1, 1, 1, 4, 1, 0, 1, 9});  // interval 1 minute
                      },
                      [](TimerTest &t) {
                        rx::Key(RKEY_Exit);  // closing the ticker arms the update search
                        t.requestsBefore = t.NewsRequests();
                        return updatetick;
                      },
                      [](TimerTest &t) { return t.NewsRequests() > t.requestsBefore; }}),
        ::testing::ValuesIn(kClockStarts)),
    [](const auto &info) {
      return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// [SECTION] Order of the scheduler's steps

TEST_F(EventTest, OneIdleEventServesTheTimersInOrder) {
  config.uptime = 19.5;  // the autostart falls due 50 ticks after the load
  Start();
  const uint32_t loaded = rx::Now();
  // With the firmware busy and nothing of the TAP shown, every timer waits.
  rx::SetState(1, 0);
  ShowLog("Order notice");
  ShowUpdate(4);
  const std::string noticeGone = "region " + std::to_string(logregion) + " delete";
  const std::string badgeGone = "region " + std::to_string(updateregion) + " delete";
  IdleThrough(loaded + 1000);
  ASSERT_TRUE(HasText("Order notice"));
  ASSERT_TRUE(HasText("4"));
  ASSERT_EQ(titleinfo, 0);

  const size_t mark = rx::Journal().size();
  rx::SetState(0, 0x1F);
  IdleThrough(rx::Now());
  const std::vector<std::string> journal = rx::Journal();

  size_t notice = Find(journal, mark, noticeGone);
  size_t ticker = Find(journal, mark, "create 0,500 720x50");
  size_t badge = Find(journal, mark, badgeGone);
  ASSERT_NE(notice, std::string::npos);
  ASSERT_NE(ticker, std::string::npos);
  ASSERT_NE(badge, std::string::npos);
  EXPECT_LT(notice, ticker) << "the notice line closes before the autostart";
  EXPECT_LT(ticker, badge) << "the autostart runs before the badge closes";
  EXPECT_TRUE(HasText("No News found!"));
  EXPECT_FALSE(HasText("Order notice"));
  EXPECT_EQ(updateinfo, 0);
}

// [SECTION] Action mode

struct ActionCase {
  const char *name;
  int activemode;
};

class ActionModeTest : public EventTest, public ::testing::WithParamInterface<ActionCase> {
 protected:
  // The feed icon at 22,7 of the bar (screen 22,507) shows this image whole.
  ::testing::AssertionResult Icon(const ImageHeader &gd) {
    return novti_test::ShowsImage(&gd == &_feedGd ? "feed-icon" : "grey-feed-icon", gd, 22, 507);
  }
};

TEST_P(ActionModeTest, RunsOutTenSecondsAfterTheLastActionOnlyInPassiveMode) {
  const bool active = GetParam().activemode == 1;
  ServeNews(kThreeTitles);
  // Scrollspeed 9: an item stays ten seconds, so the first step comes just
  // after the first end of action mode and does not redraw the icon then.
  Options({1, GetParam().activemode, 1, 9, 1, 7, 1, 9});
  Start();
  ASSERT_TRUE(HasText("1/3"));
  EXPECT_EQ(actionmode, 1);
  EXPECT_TRUE(Icon(_feedGd));

  const uint32_t end = actiontick;  // ten seconds after the start
  IdleThrough(end - 1);
  EXPECT_EQ(actionmode, 1);
  EXPECT_TRUE(Icon(_feedGd));
  IdleThrough(end);
  EXPECT_EQ(actionmode, active ? 1 : 0);
  EXPECT_TRUE(Icon(active ? _feedGd : _feed_bwGd));
  EXPECT_TRUE(HasText("1/3"));
  // Next item is the ticker's key only while action mode is on.
  rx::TakeLog();
  rx::Key(RKEY_VolUp);
  EXPECT_EQ(Logged("key to firmware 0x10015"), !active);
  if (active) {
    rx::Wait(30);
    EXPECT_EQ(actionmode, 1);
    EXPECT_TRUE(Icon(_feedGd));
    return;
  }

  // Passive: the ticker key takes the keys back for another ten seconds.
  rx::Key(RKEY_Ticker);
  EXPECT_EQ(actionmode, 1);
  EXPECT_EQ(titleinfo, 1);
  IdleThrough(rx::Now());
  EXPECT_TRUE(Icon(_feedGd));
  rx::Wait(9.8);
  EXPECT_EQ(actionmode, 1);
  rx::Wait(0.4);
  EXPECT_EQ(actionmode, 0);
  EXPECT_TRUE(Icon(_feed_bwGd));
}

INSTANTIATE_TEST_SUITE_P(OperationMode, ActionModeTest,
                         ::testing::Values(ActionCase{"Passive", 0}, ActionCase{"Active", 1}),
                         novti_test::CaseName());

class QuickKeyTest : public EventTest, public ::testing::WithParamInterface<ClockStart> {};

TEST_P(QuickKeyTest, QuickSecondTickerKeyReachesTheFirmwareOnceActionModeEnds) {
  ServeNews(kThreeTitles);
  config.startTick = GetParam().tick;
  Start();
  ASSERT_TRUE(HasText("1/3"));
  rx::TakeLog();
  rx::Key(RKEY_Ticker);  // within a second of the draw: the ticker closes
  EXPECT_EQ(titleinfo, 0);
  EXPECT_FALSE(Logged("key to firmware 0x10021"));
  IdleThrough(rx::Now());  // action mode ends and the key is generated
  EXPECT_EQ(actionmode, 0);
  rx::AdvanceTicks(1);  // the generated key is the next event
  EXPECT_TRUE(Logged("key to firmware 0x10021"));
  EXPECT_EQ(sendkey, 0);
}

INSTANTIATE_TEST_SUITE_P(Clock, QuickKeyTest, ::testing::ValuesIn(kClockStarts),
                         novti_test::CaseName());

TEST_F(EventTest, LateSecondTickerKeyIsNotHandedOn) {
  ServeNews(kThreeTitles);
  Start();
  rx::Wait(1.5);
  rx::TakeLog();
  rx::Key(RKEY_Ticker);
  EXPECT_EQ(titleinfo, 0);
  rx::Wait(1);
  EXPECT_EQ(actionmode, 0);
  EXPECT_FALSE(Logged("key to firmware 0x10021"));
}

// [SECTION] Ticker steps and screens

struct HoldCase {
  const char *name;
  uint32_t key;  // 0: none
  bool steps;
  int32_t action;  // actionmode after twelve seconds
};

class TickerHoldTest : public EventTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(TickerHoldTest, TickerStepsOnlyWithoutInfoWindowOrMenu) {
  ServeNews(kThreeTitles);
  Options({1, 0, 1, 4, 1, 7, 1, 9});  // Passive: only an open screen keeps the keys
  Start();
  ASSERT_EQ(currenttitle, 0);
  if (GetParam().key) rx::Key(GetParam().key);
  rx::Wait(12);
  EXPECT_EQ(currenttitle != 0, GetParam().steps);
  EXPECT_EQ(actionmode, GetParam().action);
}

INSTANTIATE_TEST_SUITE_P(Screens, TickerHoldTest,
                         ::testing::Values(HoldCase{"TickerAlone", 0, true, 0},
                                           HoldCase{"InfoWindow", RKEY_Info, false, 1},
                                           HoldCase{"Menu", RKEY_Menu, false, 1}),
                         novti_test::CaseName());

// [SECTION] Timed update search

struct UpdateCase {
  const char *name;
  int doupdate;
  std::vector<std::string> later;  // what the feed holds at the update search
  bool badge;                      // the badge shows the number of new items
  bool ticker;                     // the ticker opens with them at once
};

class UpdateSearchTest : public EventTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateSearchTest, AnnouncesOrShowsTheNewItems) {
  const UpdateCase &c = GetParam();
  ServeNews(kThreeTitles);
  Options({1, 0, 1, 4, c.doupdate, 0, 1, 9});  // Passive, interval 1 minute
  Start();
  rx::Key(RKEY_Exit);
  ASSERT_EQ(titleinfo, 0);
  const uint32_t due = updatetick;
  ASSERT_NE(due, 0u);
  ServeNews(c.later);
  const int newItems = static_cast<int>(c.later.size() - kThreeTitles.size());

  IdleThrough(due);
  EXPECT_EQ(updateinfo, c.badge ? 1 : 0);
  EXPECT_EQ(showupdate, c.badge ? 1 : 0);
  EXPECT_EQ(titleinfo, c.ticker ? 1 : 0);
  EXPECT_EQ(tickupdate, newItems > 0 ? 1 : 0);
  if (c.badge) {
    EXPECT_TRUE(HasText(std::to_string(newItems)));
  }
  if (c.ticker) {
    EXPECT_TRUE(HasText("1/" + std::to_string(newItems)));
    EXPECT_EQ(actionmode, 1);
  }
  // The next search is a minute after this one.
  EXPECT_GE(updatetick, due + 6000);
  EXPECT_LE(updatetick, rx::Now() + 6000);
}

INSTANTIATE_TEST_SUITE_P(
    DoUpdate, UpdateSearchTest,
    ::testing::Values(
        UpdateCase{"NoticeBadge",
                   1,
                   {"Alpha rises", "Beta falls", "Gamma waits", "D", "E", "F"},
                   true,
                   false},
        UpdateCase{"DisplayAtOnce",
                   2,
                   {"Alpha rises", "Beta falls", "Gamma waits", "D", "E", "F"},
                   false,
                   true},
        UpdateCase{"NothingNew", 1, {"Alpha rises", "Beta falls", "Gamma waits"}, false, false}),
    novti_test::CaseName());

struct SingleItemCase {
  const char *name;
  int scrollmode;
  bool stays;
};

class SingleNewItemTest : public EventTest, public ::testing::WithParamInterface<SingleItemCase> {};

TEST_P(SingleNewItemTest, OnetimeClosesEndlessKeepsIt) {
  ServeNews(kThreeTitles);
  Options({1, 1, GetParam().scrollmode, 4, 2, 0, 1, 9});  // display at once, 1 minute
  Start();
  rx::Key(RKEY_Exit);
  const uint32_t due = updatetick;
  ServeNews({"Alpha rises", "Beta falls", "Gamma waits", "Delta news"});
  IdleThrough(due);
  ASSERT_TRUE(HasText("1/1"));
  ASSERT_EQ(tickupdate, 1);

  const size_t mark = rx::Journal().size();
  rx::Wait(6);  // past the item's five seconds
  EXPECT_EQ(titleinfo, GetParam().stays ? 1 : 0);
  EXPECT_EQ(HasText("1/1"), GetParam().stays);
  // Kept means left alone: the item is not drawn again.
  if (GetParam().stays) {
    EXPECT_EQ(Find(rx::Journal(), mark, "text "), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Scrollmode, SingleNewItemTest,
                         ::testing::Values(SingleItemCase{"Onetime", 0, false},
                                           SingleItemCase{"Endless", 1, true}),
                         novti_test::CaseName());

// [SECTION] Screens that wait for the menu, and the no-news notice

struct MenuWaitCase {
  const char *name;
  int doupdate;
  bool badge;  // the search's new items go to the badge, else to the ticker
};

class MenuWaitTest : public EventTest, public ::testing::WithParamInterface<MenuWaitCase> {};

TEST_P(MenuWaitTest, UpdateSearchWaitsUntilTheMenuCloses) {
  const MenuWaitCase &c = GetParam();
  ServeNews(kThreeTitles);
  Options({1, 0, 1, 4, c.doupdate, 0, 1, 9});  // Passive, interval 1 minute
  Start();
  rx::Key(RKEY_Exit);
  const uint32_t due = updatetick;
  ASSERT_NE(due, 0u);
  ASSERT_EQ(rx::Launcher(2), 1u);  // the host menu opens the settings menu
  ServeNews({"Alpha rises", "Beta falls", "Gamma waits", "Delta news"});
  const int requests = NewsRequests();

  IdleThrough(due + 100);
  EXPECT_EQ(NewsRequests(), requests) << "no search under the menu";
  EXPECT_EQ(titleinfo, 0);
  EXPECT_EQ(updateinfo, 0);
  EXPECT_EQ(updatetick, due);  // still armed
  EXPECT_TRUE(HasText("NOVTI Settings"));

  rx::Key(RKEY_Exit);
  ASSERT_EQ(menuisActive, 0);
  IdleThrough(rx::Now());
  EXPECT_EQ(NewsRequests(), requests + 1);
  EXPECT_EQ(updateinfo, c.badge ? 1 : 0);
  EXPECT_EQ(titleinfo, c.badge ? 0 : 1);
  EXPECT_TRUE(HasText(c.badge ? "1" : "1/1"));
}

INSTANTIATE_TEST_SUITE_P(DoUpdate, MenuWaitTest,
                         ::testing::Values(MenuWaitCase{"NoticeBadge", 1, true},
                                           MenuWaitCase{"DisplayAtOnce", 2, false}),
                         novti_test::CaseName());

TEST_F(EventTest, NoticeClosingUnderTheMenuLeavesItsFirmwareElementOff) {
  Options(kAutostartOff);
  Start();
  ASSERT_EQ(rx::Launcher(2), 1u);
  ShowLog("Under the menu");
  const size_t mark = rx::Journal().size();
  rx::Wait(3.1);
  ASSERT_FALSE(HasText("Under the menu"));
  EXPECT_EQ(Find(rx::Journal(), mark, "firmware element 1 on"), std::string::npos);
  rx::Key(RKEY_Exit);
  EXPECT_NE(Find(rx::Journal(), mark, "firmware element 1 on"), std::string::npos);
}

struct NoticeActionCase {
  const char *name;
  int activemode;
};

class NoticeActionTest : public EventTest,
                         public ::testing::WithParamInterface<NoticeActionCase> {};

TEST_P(NoticeActionTest, NoNewsNoticeLeavesActionModeOff) {
  Options({1, GetParam().activemode, 1, 4, 1, 7, 1, 9});
  Start();  // the only feed is switched off: the no-news notice
  ASSERT_TRUE(HasText("No News found!"));
  IdleThrough(rx::Now() + 50);
  EXPECT_EQ(actionmode, 0);
  rx::TakeLog();
  rx::Key(RKEY_VolUp);
  EXPECT_TRUE(Logged("key to firmware 0x10015"));
  char info[32];
  std::snprintf(info, sizeof info, "key to firmware 0x%X", RKEY_Info);
  rx::Key(RKEY_Info);
  EXPECT_TRUE(Logged(info));
  EXPECT_EQ(fullinfo, 0);
}

INSTANTIATE_TEST_SUITE_P(OperationMode, NoticeActionTest,
                         ::testing::Values(NoticeActionCase{"Passive", 0},
                                           NoticeActionCase{"Active", 1}),
                         novti_test::CaseName());

TEST_F(EventTest, NewsFoundAfterANoNewsNoticeStayOnTheBar) {
  ServeNews({"Alpha rises", "Beta falls"});
  Options({1, 1, 1, 0, 1, 7, 1, 9});  // Endless, one second an item
  Start();
  ASSERT_TRUE(HasText("1/2"));
  ServeNews({});  // the pass's next search finds nothing
  for (int i = 0; i < 300 && hidetick == 0; ++i) rx::AdvanceTicks(1);
  ASSERT_TRUE(HasText("No News found!"));
  ServeNews({"Gamma waits", "Delta news", "Epsilon"});  // the search after it finds news
  for (int i = 0; i < 300 && !HasText("1/3"); ++i) rx::AdvanceTicks(1);
  ASSERT_TRUE(HasText("1/3"));
  EXPECT_EQ(hidetick, 0u);
  rx::Wait(4);  // past the notice's three seconds
  EXPECT_EQ(titleinfo, 1);
  EXPECT_FALSE(HasText("No News found!"));
}

// [SECTION] The tick's wrap: a timer is never armed with 0

class ZeroDeadlineTest;

struct ZeroCase {
  const char *name;
  std::function<void(ZeroDeadlineTest &)> setup;    // before the TAP loads
  std::function<uint32_t(ZeroDeadlineTest &)> arm;  // returns the armed timer
  std::function<bool(ZeroDeadlineTest &)> fired;
};

class ZeroDeadlineTest : public EventTest, public ::testing::WithParamInterface<ZeroCase> {
 public:
  using EventTest::Options;
  using novti_test::ReceiverTest::config;
  bool Shows(const std::string &part) { return HasText(part); }
  // Sets the clock so that `delay` from now is exactly the wrap, and checks
  // that nothing else moved it before the timer is armed.
  static void ClockBeforeWrap(uint32_t delay) { rx::SetTick(0u - delay); }
};

TEST_P(ZeroDeadlineTest, DeadlineOnTheWrapStillFires) {
  const ZeroCase &c = GetParam();
  c.setup(*this);
  Start();
  const uint32_t timer = c.arm(*this);
  EXPECT_EQ(timer, 1u) << "a deadline of 0 is armed as 1";
  EXPECT_FALSE(c.fired(*this));
  IdleThrough(1);
  EXPECT_TRUE(c.fired(*this));
}

INSTANTIATE_TEST_SUITE_P(
    Timers, ZeroDeadlineTest,
    ::testing::Values(ZeroCase{"NoticeLine", [](ZeroDeadlineTest &t) { t.Options(kAutostartOff); },
                               [](ZeroDeadlineTest &) {
                                 ZeroDeadlineTest::ClockBeforeWrap(300);
                                 ShowLog("Wrap notice");
                                 return debugtick;
                               },
                               [](ZeroDeadlineTest &t) { return !t.Shows("Wrap notice"); }},
                      ZeroCase{"StartErrorEndsTheTap",
                               [](ZeroDeadlineTest &t) {
                                 t.config.installWget = false;
                                 t.config.startTick = 0u - 300;
                               },
                               [](ZeroDeadlineTest &) { return debugtick; },
                               [](ZeroDeadlineTest &) { return rx::TapEnded(); }},
                      ZeroCase{"Badge", [](ZeroDeadlineTest &t) { t.Options(kAutostartOff); },
                               [](ZeroDeadlineTest &) {
                                 ZeroDeadlineTest::ClockBeforeWrap(1000);
                                 ShowUpdate(3);
                                 return showupdatetick;
                               },
                               [](ZeroDeadlineTest &) { return updateinfo == 0; }},
                      ZeroCase{"NoNewsNotice",
                               [](ZeroDeadlineTest &t) { t.Options(kAutostartOff); },
                               [](ZeroDeadlineTest &) {
                                 ZeroDeadlineTest::ClockBeforeWrap(300);
                                 ShowTicker(-2);
                                 return hidetick;
                               },
                               [](ZeroDeadlineTest &) { return titleinfo == 0; }},
                      ZeroCase{"ActionMode", [](ZeroDeadlineTest &t) { t.Options(kAutostartOff); },
                               [](ZeroDeadlineTest &) {
                                 ZeroDeadlineTest::ClockBeforeWrap(1000);
                                 StartAction();
                                 return actiontick;
                               },
                               [](ZeroDeadlineTest &) { return actionmode == 0; }},
                      ZeroCase{"ActionModeEndsWhenTheTickerCloses", [](ZeroDeadlineTest &) {},
                               [](ZeroDeadlineTest &) {
                                 StartAction();
                                 ZeroDeadlineTest::ClockBeforeWrap(0);
                                 HideTicker();
                                 return actiontick;
                               },
                               [](ZeroDeadlineTest &) { return actionmode == 0; }}),
    novti_test::CaseName());

// [SECTION] Feeds through the whole receiver

TEST_F(EventTest, AtomFeedsReachTheTickerAndTheInfoWindowAndUpdate) {
  server.Route("/atom.xml", feeds_test::Fixture("feed_atom.xml"));
  server.Route("/forty.xml", feeds_test::Atom("Forty", 40));
  WriteFile(app_test::kFeedList,
            server.Url("/atom.xml") + ";1\n" + server.Url("/forty.xml") + ";1\n");
  Options({1, 0, 1, 4, 1, 0, 1, 9});  // Passive, badge, interval 1 minute
  Start();
  // The ten entries of the first feed with a title or a text, and thirty
  // of the forty.
  ASSERT_EQ(availablefeeds, 40);
  EXPECT_TRUE(HasText("Plain text entry"));
  EXPECT_TRUE(HasText("1/40"));
  EXPECT_TRUE(HasText("Code & Clips"));

  // The xhtml entry is the fourth: its markup is text in the info window,
  // the line break of its <br/> a line of its own.
  for (int i = 0; i < 3; i++) rx::Key(RKEY_VolUp);
  EXPECT_TRUE(HasText("XHTML entry"));
  rx::Key(RKEY_Info);
  ASSERT_EQ(fullinfo, 1);
  EXPECT_TRUE(HasText("Markup kept & cleaned"));
  EXPECT_TRUE(HasText("second line"));
  EXPECT_FALSE(HasText("<b>"));
  rx::Key(RKEY_Exit);
  rx::Key(RKEY_Exit);
  ASSERT_EQ(titleinfo, 0);

  // Two new entries at the head of the forty: the update search stores
  // only them.
  const std::string fresh = feeds_test::Atom("x", 2, "New");
  const size_t from = fresh.find("<entry>"), to = fresh.find("</feed>");
  std::string later = feeds_test::Atom("Forty", 38);
  later.insert(later.find("<entry>"), fresh.substr(from, to - from));
  server.Route("/forty.xml", later);
  IdleThrough(updatetick);
  EXPECT_EQ(availablefeeds, 2);
  EXPECT_STREQ(Feed[0].title, "New 1");
  EXPECT_STREQ(Feed[1].title, "New 2");
  EXPECT_STREQ(Feed[1].source, "Forty");
  EXPECT_EQ(updateinfo, 1);
  EXPECT_TRUE(HasText("2"));
}

TEST_F(EventTest, TimeToLiveBelowOneLeavesTheAutomaticInterval) {
  // With the interval Automatic and the ticker closed: a time-to-live of 0
  // or below leaves the hour of the default, one of 2 minutes is used.
  struct {
    const char *ttl;
    int maxSearches;  // over ten minutes
    int minSearches;
  } cases[] = {{"0", 10, 0}, {"-3", 10, 0}, {"none", 10, 0}, {"2", 5, 4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("ttl ") + c.ttl);
    rx::Shutdown();
    ResetState();
    std::string feed = app_test::Rss("Spine News", kThreeTitles);
    feed.insert(feed.find("<item>"), std::string("<ttl>") + c.ttl + "</ttl>");
    server.Route("/news.xml", feed);
    WriteFile(app_test::kFeedList, server.Url("/news.xml") + ";1\n");
    Options({1, 0, 1, 4, 1, 7, 0, 9});  // Passive, badge, Automatic, no symbol
    Start();
    rx::Key(RKEY_Exit);
    ASSERT_EQ(titleinfo, 0);
    // A second at a time, so that a run of searches is caught early.
    const int before = NewsRequests();
    int searches = 0;
    for (int second = 0; second < 600 && searches <= c.maxSearches; second++) {
      rx::Wait(1);
      searches = NewsRequests() - before;
    }
    EXPECT_LE(searches, c.maxSearches);
    EXPECT_GE(searches, c.minSearches);
  }
}

}  // namespace
