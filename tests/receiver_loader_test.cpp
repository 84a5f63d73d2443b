// receiver_loader_test.cpp - loading a TAP: refusal of a bad header block or
// a missing symbol, the real NOVTI.tap loaded from a disk with dlopen and
// its TAP_Main run, events until TAP_Exit and none after, the leak report,
// key routing and the firmware state.
#include <sys/stat.h>

#include <fstream>

#include "tests/receiver_support.h"

namespace {

using rxtest::RxTest;

// Follows a TAP from its load to its end. The fake TAP takes its behaviour from rxtest::fakeMain
// and rxtest::fakeHandler, lambdas that a test sets before Load(), because loading already runs
// TAP_Main. Keys, launcher requests and waits then bring events to the handler, and the outcome is
// read from the captured variables, the loader's flags and the log. The last test loads the built
// application from the disk instead.
class RxLoaderTest : public RxTest {};

struct BadHeader {
  const char *name;
  int field;  // 0 magic, 1 version, 2 size
  // A fragment of the expected log line, not the whole line.
  const char *logged;
};

TEST_F(RxLoaderTest, ABadHeaderBlockIsRefused) {
  const BadHeader cases[] = {
      {"magic", 0, "not a TMS-TAP header"},
      {"version", 1, "API version 0x20000"},
      {"size", 2, "header size 16"},
  };
  for (const BadHeader &c : cases) {
    SCOPED_TRACE(c.name);
    rx::Boot(config);
    bool ran = false;
    rxtest::fakeMain = [&ran] {
      ran = true;
      return 1;
    };
    TAP_HeaderBlock bad = rxtest::GoodHeader();
    // Seven bytes change only the last letter, so a check of a shorter prefix would let this
    // header through.
    if (c.field == 0) memcpy(bad.magic, "TMS-TAQ", 7);
    if (c.field == 1) bad.apiVersion = 0x00020000;
    if (c.field == 2) bad.headerSize = 16;
    EXPECT_FALSE(rx::LoadTapLinked(rxtest::FakeTap(&bad)));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(rx::TapLoaded());
    // Ended is also true for a TAP that never ran, so it does not prove that TAP_Main was called.
    EXPECT_TRUE(rx::TapEnded());
    EXPECT_TRUE(Logged(c.logged));
  }
}

TEST_F(RxLoaderTest, AMissingSymbolIsRefused) {
  header = rxtest::GoodHeader();
  rx::TapSymbols tap = rxtest::FakeTap(&header);
  // The header is good here, so only the null pointer can cause the refusal.
  tap.etcStr = nullptr;
  EXPECT_FALSE(rx::LoadTapLinked(tap));
  EXPECT_TRUE(Logged("it has no __tap_etc_str__"));
}

TEST_F(RxLoaderTest, ADiskWithoutATapOrWithABrokenOneIsRefused) {
  // The two failures are told apart in the log: first there is no file at all, then there is one
  // that dlopen cannot take.
  EXPECT_FALSE(rx::LoadTapFromDisk());
  EXPECT_TRUE(Logged("no /ProgramFiles/NOVTI.tap on the disk"));
  WriteFile("/ProgramFiles/NOVTI.tap", "not an ELF file");
  EXPECT_FALSE(rx::LoadTapFromDisk());
  EXPECT_TRUE(Logged("cannot load NOVTI.tap"));
  EXPECT_TRUE(rx::TapEnded());
}

TEST_F(RxLoaderTest, TheFakeTapRunsAndIsJournaled) {
  int mains = 0;
  rxtest::fakeMain = [&mains] {
    mains++;
    return 1;
  };
  ASSERT_TRUE(Load());
  EXPECT_EQ(1, mains);
  EXPECT_TRUE(rx::TapLoaded());
  EXPECT_FALSE(rx::TapEnded());
  EXPECT_TRUE(Logged("loaded FAKE 1.0 (Jan  1 2000)"));
}

TEST_F(RxLoaderTest, TapExitStopsTheEvents) {
  int events = 0;
  rxtest::fakeHandler = [&events](uint32_t event, uint32_t p1, uint32_t) {
    events++;
    if (events == 3) {
      // Queued from inside the third event, so it would be the fourth; the count staying at 3
      // shows that ending drops what is still waiting.
      TAP_GenerateEvent(EVT_KEY, RKEY_Ok, 0);  // never delivered
      TAP_Exit();
    }
    return p1;
  };
  ASSERT_TRUE(Load());
  rx::Wait(1);
  EXPECT_EQ(3, events);
  EXPECT_TRUE(rx::TapEnded());
  EXPECT_TRUE(Logged("TAP ended"));
  rx::Key(RKEY_Ok);
  // The handler would have answered 3, its p1; 0 shows that it was not asked.
  EXPECT_EQ(0u, rx::Launcher(3));
  rx::Wait(1);
  EXPECT_EQ(3, events);
}

TEST_F(RxLoaderTest, TapExitInTapMainEndsBeforeTheFirstEvent) {
  int events = 0;
  rxtest::fakeMain = [] {
    TAP_Exit();
    return 1;
  };
  rxtest::fakeHandler = [&events](uint32_t, uint32_t p1, uint32_t) {
    events++;
    return p1;
  };
  // Load still succeeds: a TAP that exits within TAP_Main was loaded and has ended, which is not a
  // refusal.
  ASSERT_TRUE(Load());
  EXPECT_TRUE(rx::TapEnded());
  rx::Wait(0.5);
  EXPECT_EQ(0, events);
}

TEST_F(RxLoaderTest, LeaksAreReportedWhenTheTapEnds) {
  rxtest::fakeMain = [] {
    void *kept = TAP_MemAlloc(1000);
    void *freed = TAP_MemAlloc(24);
    EXPECT_NE(nullptr, kept);
    EXPECT_EQ(1, TAP_MemFree(freed));
    int local = 0;
    EXPECT_EQ(0, TAP_MemFree(&local));  // not a block of TAP_MemAlloc
    return 1;
  };
  rxtest::fakeHandler = [](uint32_t event, uint32_t p1, uint32_t) {
    // The event code is in the low 16 bits, so the rest is masked off before comparing.
    if ((event & 0xFFFF) == EVT_KEY) TAP_Exit();
    return 0u;
  };
  ASSERT_TRUE(Load());
  EXPECT_EQ(1000u, rx::HeapInUse());
  // Both blocks were held at once, 1000 + 24 = 1024; freeing the second leaves 1000 in use but
  // does not lower the peak.
  EXPECT_EQ(1024u, rx::HeapPeak());
  EXPECT_TRUE(Logged("TAP_MemFree of an unknown block"));
  rx::Key(RKEY_Exit);
  EXPECT_TRUE(Logged("TAP ended"));
  EXPECT_TRUE(Logged("leak: 1 memory block(s), 1000 bytes not freed"));
  // The leaked block is off the count once the end has been reported.
  EXPECT_EQ(0u, rx::HeapInUse());
}

TEST_F(RxLoaderTest, FailAllocationsFailsTheNthAllocation) {
  // Counts from this call and fails once: the second allocation gives null, the third works again.
  // -1 below switches it off.
  rx::FailAllocations(2);
  void *a = TAP_MemAlloc(10);
  void *b = TAP_MemAlloc(10);
  void *c = TAP_MemAlloc(10);
  EXPECT_NE(nullptr, a);
  EXPECT_EQ(nullptr, b);
  EXPECT_NE(nullptr, c);
  rx::FailAllocations(-1);
  TAP_MemFree(a);
  TAP_MemFree(c);
  EXPECT_EQ(0u, rx::HeapInUse());
}

TEST_F(RxLoaderTest, KeysHandedOnGoToTheFirmware) {
  std::vector<uint32_t> seen;
  rxtest::fakeHandler = [&seen](uint32_t event, uint32_t p1, uint32_t) -> uint32_t {
    if ((event & 0xFFFF) == EVT_HOSTMENU) return p1 == 3 ? 0x1000003u : 1u;
    if ((event & 0xFFFF) != EVT_KEY) return p1;
    seen.push_back(p1);
    // Generated while the Menu key is being handled, yet seen after it: the event is queued, not
    // delivered by a nested call.
    if (p1 == RKEY_Menu) TAP_GenerateEvent(EVT_KEY, RKEY_Ticker, RKEY_Ticker);
    // 0 keeps the key from the firmware; returning the key hands it on.
    return p1 == RKEY_Ok ? 0 : p1;
  };
  ASSERT_TRUE(Load());
  rx::Key(RKEY_Ok);
  // Must be checked before the Menu key, which logs such a line itself.
  EXPECT_FALSE(Logged("key to firmware"));
  rx::Key(RKEY_Menu);  // hands itself on, and generates a ticker key
  EXPECT_EQ((std::vector<uint32_t>{RKEY_Ok, RKEY_Menu, RKEY_Ticker}), seen);
  EXPECT_TRUE(Logged("key to firmware 0x1001C"));
  EXPECT_TRUE(Logged("key to firmware 0x10021"));
  EXPECT_EQ(0x1000003u, rx::Launcher(3));
  EXPECT_EQ(1u, rx::Launcher(2));
}

TEST_F(RxLoaderTest, StateLanguageAndFirmwareKeys) {
  config.lang = LAN_German;
  rx::Boot(config);
  // Start values that differ from the expected ones, so an output that is not written shows.
  uint32_t state = 9, sub = 9;
  TAP_GetState(&state, &sub);
  EXPECT_EQ(STATE_Normal, state);
  EXPECT_EQ(SUBSTATE_Normal, sub);
  rx::SetState(2, 0);
  TAP_GetState(&state, &sub);
  EXPECT_EQ(2u, state);
  EXPECT_EQ(0u, sub);
  EXPECT_EQ(LAN_German, TAP_GetSystemVar(SYSVAR_OsdLan));
  TAP_ExitNormal();
  TAP_ExitNormal();
  TAP_EnterNormal();
  int offs = 0, ons = 0;
  for (const std::string &line : rx::Journal()) {
    offs += line == "firmware key handling off";
    ons += line == "firmware key handling on";
  }
  EXPECT_EQ(1, offs);  // only changes are journaled
  EXPECT_EQ(1, ons);
}

TEST_F(RxLoaderTest, PrintAndBoundedFormatting) {
  char small[8];
  // The full text has 9 characters; 7 and the terminator fill the buffer. The result is the length
  // stored, not the 9 that snprintf would return.
  EXPECT_EQ(7, TAP_SPrint(small, "%s-%d", "abcdef", 42));
  EXPECT_STREQ("abcdef-", small);
  char big[32];
  EXPECT_EQ(9, TAP_SPrint(big, "%s-%d", "abcdef", 42));
  EXPECT_STREQ("abcdef-42", big);
  EXPECT_EQ(0, TAP_SNPrint(big, 0, "x"));
  TAP_Print("feed %d: %s\n", 3, "ok");
  EXPECT_TRUE(Logged("print: feed 3: ok"));
}

// The real application, built as NOVTI.tap, loads from a disk with dlopen.
TEST_F(RxLoaderTest, TheRealNovtiTapLoadsFromTheDisk) {
  std::string built = std::string(NOVTI_BINARY_DIR) + "/NOVTI.tap";
  struct stat st;
  ASSERT_EQ(0, stat(built.c_str(), &st)) << "build the novti_tap target first";
  // A feed list whose one feed is switched off: no download at start.
  WriteFile("/ProgramFiles/Settings/NOVTI/feed.lst", "http://127.0.0.1:9/none.xml;0\n");
  config.installTap = true;
  config.installWget = true;
  config.tapSource = built;
  // Boot puts the TAP and wget on the disk, so the three settings above have to come first.
  rx::Boot(config);
  ASSERT_TRUE(FileExists("/ProgramFiles/NOVTI.tap"));
  ASSERT_TRUE(rx::LoadTapFromDisk());
  EXPECT_TRUE(rx::TapLoaded());
  EXPECT_TRUE(Logged("loaded NOVTI 1.14 ("));
  // TAP_Main ran: it made wget executable through the process call.
  EXPECT_TRUE(Logged("process chmod 555 wget -> exit 0"));
  // Checks the file's real mode on the host, since the log line alone only tells the exit status.
  ASSERT_EQ(0, stat(Host("/ProgramFiles/wget").c_str(), &st));
  EXPECT_EQ(0555u, st.st_mode & 0777);
  rx::Wait(1);
  EXPECT_FALSE(rx::TapEnded());
  rx::Shutdown();
  EXPECT_FALSE(rx::TapLoaded());
}

}  // namespace
