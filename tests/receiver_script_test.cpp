// receiver_script_test.cpp - the headless script runner: every command,
// comments, failures (unknown command or key, bad number, unwritable snap),
// the end of a script when the TAP ends, the key names, and the
// novti-receiver command line with the real NOVTI.tap.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "receiver/frontend.h"
#include "tests/receiver_support.h"

namespace {

using rxtest::RxTest;

// Script text goes through rx::RunScript on the booted receiver, and the tests compare the status,
// 0 or 1, and the printed output with what the fake TAP and the clock should have done. The last
// two tests instead start the built novti-receiver as a child process and judge it by its exit
// status, its output and the files it leaves. In both, waiting moves the receiver's clock at 100
// ticks a second.
class RxScriptTest : public RxTest {
 protected:
  // Each call is a script of its own, but the receiver stays the same: the clock, the TAP and log
  // lines not yet printed carry over to the next call. The output is replaced, not added to.
  int Run(const std::string &script, std::string *output) {
    std::istringstream in(script);
    std::ostringstream out;
    int status = rx::RunScript(in, out);
    *output = out.str();
    return status;
  }
};

// The width and height of a PNG file, from its IHDR chunk.
bool PngSize(const std::string &path, int *w, int *h) {
  // The first 24 bytes are enough: the 8-byte signature, the chunk's length and name with 4 bytes
  // each, then width and height, high byte first. A width of 720 is 0, 0, 2, 0xD0. On false, w and
  // h are left as they were.
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24];
  if (!in.read((char *)head, sizeof head)) return false;
  if (memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0) return false;
  *w = head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19];
  *h = head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23];
  return true;
}

TEST_F(RxScriptTest, WaitSnapLogAndTexts) {
  uint16_t rgn = OSD_NoRegion;
  // A result of 0 swallows the key, while returning p1 hands it on to the firmware. So the info
  // key ends here and opens the notice, and 0x10017 later shows up in the log as handed on.
  rxtest::fakeHandler = [&rgn](uint32_t event, uint32_t p1, uint32_t) -> uint32_t {
    if ((event & 0xFFFF) == EVT_KEY && p1 == RKEY_Info && rgn == OSD_NoRegion) {
      rgn = TAP_Osd_Create(0, 0, 200, 30, 0, OSD_Flag_Top);
      TAP_Osd_PutS(rgn, 0, 0, 200, "Hello \"TV\"", 0xFFFFFFE0, 0xFF181818, 0, 0, 0, 0);
      TAP_Osd_Sync();
      return 0;
    }
    if ((event & 0xFFFF) == EVT_HOSTMENU) return 0x1000003;
    return p1;
  };
  ASSERT_TRUE(Load());
  TAP_Print("started");
  std::string png = disk.path() + "/a.png";
  std::string out;
  uint32_t start = rx::Now();
  EXPECT_EQ(0, Run("# a comment\n\nwait 1\nsnap " + png +
                       "\nlog\nkey info   # the info key\nkey 0x10017\ntexts\nlauncher 3\n"
                       "state 1 0x1F\n",
                   &out));
  // The wait of one second is 100 ticks; the other commands take no time on this clock.
  EXPECT_EQ(start + 100, rx::Now());
  int w = 0, h = 0;
  ASSERT_TRUE(PngSize(png, &w, &h));
  EXPECT_EQ(720, w);
  EXPECT_EQ(576, h);
  EXPECT_NE(std::string::npos, out.find("loaded FAKE 1.0"));
  EXPECT_NE(std::string::npos, out.find("print: started\n"));
  // The texts command's line is one JSON object.
  std::istringstream lines(out);
  nlohmann::json text;
  // Log lines and the JSON object share one output, so the object is found by its opening brace.
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == '{') text = nlohmann::json::parse(line);
  ASSERT_TRUE(text.is_object()) << out;
  EXPECT_EQ(text["text"], "Hello \"TV\"");
  EXPECT_EQ(text["font"], "firmware");
  EXPECT_NE(std::string::npos, out.find("launcher 3 -> 0x1000003\n"));
  uint32_t state, sub;
  TAP_GetState(&state, &sub);
  EXPECT_EQ(1u, state);
  EXPECT_EQ(0x1Fu, sub);
  // The notice and the handed-on exit key come with the next log.
  EXPECT_EQ(0, Run("log\n", &out));
  EXPECT_NE(std::string::npos, out.find("notice Hello \"TV\"\n"));
  EXPECT_NE(std::string::npos, out.find("key to firmware 0x10017\n"));
}

TEST_F(RxScriptTest, AFailedCommandFailsTheScript) {
  ASSERT_TRUE(Load());
  // Besides unknown names, these cover arguments that are missing, surplus, negative or not
  // numbers, and 4294967296, which is one more than a 32-bit tick can hold.
  const char *bad[] = {"jump 3\n",
                       "key nosuchkey\n",
                       "key 12\n",
                       "wait soon\n",
                       "wait -1\n",
                       "launcher x\n",
                       "state 1\n",
                       "snap\n",
                       "snap /no/such/folder/a.png\n",
                       "log extra\n",
                       "texts 1\n",
                       "tick\n",
                       "tick -1\n",
                       "tick 4294967296\n",
                       "tick soon\n"};
  for (const char *line : bad) {
    SCOPED_TRACE(line);
    std::string out;
    EXPECT_EQ(1, Run(line, &out));
  }
  std::string out;
  EXPECT_EQ(1, Run("jump\nwait 0.5\n", &out));  // the rest still runs
  // A failed command changes the script's status and does not end the TAP.
  EXPECT_FALSE(rx::TapEnded());
}

TEST_F(RxScriptTest, TickSetsTheClockAndWaitsRunOnAcrossTheWrap) {
  ASSERT_TRUE(Load());
  std::string out;
  EXPECT_EQ(0, Run("tick 4294967290\n", &out));
  EXPECT_EQ(4294967290u, rx::Now());
  // Ten ticks from 4294967290 pass through 0 after six and end at 4. The target is a smaller
  // number than the start, so a plain comparison of the two would end the wait at once.
  EXPECT_EQ(0, Run("wait 0.1\n", &out));
  EXPECT_EQ(4u, rx::Now());
  EXPECT_EQ(0, Run("tick 0x10\n", &out));
  EXPECT_EQ(16u, rx::Now());
}

TEST_F(RxScriptTest, TheScriptEndsWhenTheTapEnds) {
  int keys = 0;
  rxtest::fakeHandler = [&keys](uint32_t event, uint32_t p1, uint32_t) {
    if ((event & 0xFFFF) == EVT_KEY && ++keys == 1) TAP_Exit();
    return 0u;
  };
  ASSERT_TRUE(Load());
  std::string out;
  // The first key ends the TAP, and the script stops there with status 0. Had it gone on, the
  // second key would have been counted and the unknown command would have given 1.
  EXPECT_EQ(0, Run("key exit\nkey ok\njump\n", &out));
  EXPECT_EQ(1, keys);
  EXPECT_NE(std::string::npos, out.find("TAP ended\n"));  // the log not yet printed
}

TEST_F(RxScriptTest, KeyNames) {
  const std::pair<const char *, uint32_t> expected[] = {
      {"ticker", RKEY_Ticker},     {"info", RKEY_Info},       {"ok", RKEY_Ok},
      {"pagedown", RKEY_PageDown}, {"pageup", RKEY_PageUp},   {"exit", RKEY_Exit},
      {"volup", RKEY_VolUp},       {"voldown", RKEY_VolDown}, {"forward", RKEY_Forward},
      {"rewind", RKEY_Rewind},     {"menu", RKEY_Menu},       {"up", RKEY_Up},
      {"down", RKEY_Down},         {"right", RKEY_Right},     {"left", RKEY_Left}};
  for (const auto &key : expected) {
    uint32_t code = 0;
    EXPECT_TRUE(rx::KeyByName(key.first, &code)) << key.first;
    EXPECT_EQ(key.second, code) << key.first;
  }
  // The count catches a name that was added to the receiver but not to the table above.
  EXPECT_EQ(15u, rx::KeyNames().size());
  uint32_t code;
  // Names are matched in lower case only.
  EXPECT_FALSE(rx::KeyByName("OK", &code));
}

// The command line, as a person runs it, with the built NOVTI.tap.
TEST_F(RxScriptTest, TheCommandLineRunsAScriptWithTheRealTap) {
  std::string exe = std::string(NOVTI_BINARY_DIR) + "/novti-receiver";
  struct stat st;
  ASSERT_EQ(0, stat(exe.c_str(), &st)) << "build the novti-receiver target first";
  novti_test::TempDir work;
  std::string d = work.path() + "/disk";
  novti_test::WriteDiskFile(d, "/ProgramFiles/Settings/NOVTI/feed.lst",
                            "http://127.0.0.1:9/none.xml;0\n");
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before the program starts.
  std::ofstream(work.path() + "/s.txt") << "wait 1\nsnap " << work.path() << "/a.png\nlog\n";
  std::string command = exe + " --disk " + d + " --script " + work.path() + "/s.txt 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) out += buf;
  int status = pclose(pipe);
  EXPECT_EQ(0, WEXITSTATUS(status)) << out;
  // The version is part of the expected text and has to follow the TAP's own.
  EXPECT_NE(std::string::npos, out.find("loaded NOVTI 1.14 (")) << out;
  EXPECT_NE(std::string::npos, out.find("process chmod 555 wget -> exit 0")) << out;
  int w = 0, h = 0;
  ASSERT_TRUE(PngSize(work.path() + "/a.png", &w, &h));
  EXPECT_EQ(720, w);
  EXPECT_EQ(576, h);
  // The test put only the feed list on this disk, so the TAP file was placed there by the program.
  EXPECT_TRUE(novti_test::DiskFileExists(d, "/ProgramFiles/NOVTI.tap"));

  // A bad option is a usage error.
  for (const char *bad : {" --no-such-option", " --tick", " --tick -1", " --tick 4294967296",
                          " --tick 12x", " --tick 5 --disk /tmp/x"}) {
    SCOPED_TRACE(bad);
    pipe = popen((exe + bad + " 2>&1").c_str(), "r");
    // Reads the output to its end, so that the program cannot block on a full pipe before it
    // exits.
    while (fgets(buf, sizeof buf, pipe)) {
    }
    // Usage errors give 2, which keeps them apart from the 1 of a failed script.
    EXPECT_EQ(2, WEXITSTATUS(pclose(pipe)));
  }
}

// --tick starts the clock anywhere: here 3 s before the wrap, so that the
// start-up error's notice closes exactly at it and still ends the TAP.
TEST_F(RxScriptTest, TheCommandLineStartsTheClockAtTheTickGiven) {
  std::string exe = std::string(NOVTI_BINARY_DIR) + "/novti-receiver";
  novti_test::TempDir work;
  std::string d = work.path() + "/disk";
  // 4294966996 is 300 ticks before the wrap. The first wait stops 10 ticks short of it, and the
  // log then prints the notice; the second goes 10 ticks past it, by which time the TAP must have
  // ended. The script arrives through standard input, named by the dash.
  std::string command = "printf 'wait 2.9\\nlog\\nwait 0.2\\n' | " + exe + " --disk " + d +
                        " --no-wget --tick 4294966996 --script - 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) out += buf;
  // The status of a shell pipeline is that of its last command, here the receiver.
  EXPECT_EQ(0, WEXITSTATUS(pclose(pipe))) << out;
  size_t notice = out.find("notice Can't find WGET");
  size_t ended = out.find("TAP ended");
  ASSERT_NE(std::string::npos, notice) << out;
  ASSERT_NE(std::string::npos, ended) << out;
  EXPECT_LT(notice, ended);
}

}  // namespace
