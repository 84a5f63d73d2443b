// receiver_log_test.cpp - the log's records: each one that the front ends
// and tools are told of carries its kind and its fields, and its line is
// the one TakeLog gives; the live page's status follows the kinds alone.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "receiver/frontend.h"
#include "tests/receiver_support.h"

namespace {

using rxtest::RxTest;
using Fields = std::vector<std::pair<std::string, std::string>>;

class RxLogTest : public RxTest {
 protected:
  // The records taken since the last call, while the same records' lines
  // are what TakeLog would have given.
  std::vector<rx::LogRecord> Take() {
    std::vector<rx::LogRecord> records = rx::TakeLogRecords();
    for (const rx::LogRecord &record : records) lines.push_back(record.line);
    return records;
  }
  // The one record of `kind` among `records`; fails when there is not
  // exactly one.
  rx::LogRecord One(const std::vector<rx::LogRecord> &records, rx::LogKind kind) {
    std::vector<rx::LogRecord> found;
    for (const rx::LogRecord &record : records)
      if (record.kind == kind) found.push_back(record);
    EXPECT_EQ(found.size(), 1u) << rx::LogKindName(kind);
    return found.empty() ? rx::LogRecord{} : found.front();
  }
  std::vector<std::string> lines;
};

void ExpectRecord(const rx::LogRecord &record, const std::string &line, const Fields &fields) {
  EXPECT_EQ(record.line, line);
  EXPECT_EQ(record.fields, fields) << line;
  for (const auto &[name, value] : fields) EXPECT_EQ(record.Field(name), value) << name;
  EXPECT_EQ(record.Field("no such field"), "");
}

// A TAP's life from its load to its end, each step with the record it
// leaves: the kinds the page's status and journal read, and their fields.
TEST_F(RxLogTest, EachRecordOfATapsLifeHasItsKindAndFields) {
  rxtest::fakeHandler = [](uint32_t event, uint32_t param1, uint32_t) {
    return event == EVT_KEY && param1 == RKEY_Menu ? param1 : 0;
  };
  ASSERT_TRUE(Load());
  ExpectRecord(One(Take(), rx::LogKind::kTapLoaded), "loaded FAKE 1.0 (Jan  1 2000)",
               {{"name", "FAKE 1.0"}, {"date", "Jan  1 2000"}});

  rx::Key(RKEY_Menu);  // handed on
  rx::Key(RKEY_Ok);    // kept
  ExpectRecord(One(Take(), rx::LogKind::kKeyToFirmware), "key to firmware 0x1001C",
               {{"code", "0x1001C"}});

  uint16_t top = static_cast<uint16_t>(TAP_Osd_Create(0, 500, 720, 40, 0, OSD_Flag_Top));
  TAP_Osd_PutS(top, 10, 5, 700, "Fehler: \xFC", 0xFFFFFFFF, 0, 0, 0, 0, 0);
  ExpectRecord(One(Take(), rx::LogKind::kNotice), "notice Fehler: \xC3\xBC",
               {{"text", "Fehler: \xC3\xBC"}});

  TAP_Print("feed parser: %s\n", "line 3");
  ExpectRecord(One(Take(), rx::LogKind::kPrint), "print: feed parser: line 3",
               {{"text", "feed parser: line 3"}});

  WriteFile("/ProgramFiles/status", "#!/bin/sh\nexit $1\n", 0755);
  const char *ok[] = {"status", "0", nullptr};
  const char *fails[] = {"status", "3", nullptr};
  const char *missing[] = {"nothing", "--", "http://x/feed.xml", nullptr};
  TAP_Proc_Run("/ProgramFiles", ok, 0, 10);
  TAP_Proc_Run("/ProgramFiles", fails, 0, 10);
  TAP_Proc_Run("/ProgramFiles", missing, 0, 10);
  std::vector<rx::LogRecord> runs = Take();
  ASSERT_EQ(runs.size(), 3u);
  for (const rx::LogRecord &run : runs) EXPECT_EQ(run.kind, rx::LogKind::kProcess) << run.line;
  ExpectRecord(runs[0], "process status 0 -> exit 0",
               {{"program", "status"}, {"last", "0"}, {"result", "exit 0"}, {"ok", "1"}});
  ExpectRecord(runs[1], "process status 3 -> exit 3",
               {{"program", "status"}, {"last", "3"}, {"result", "exit 3"}, {"ok", "0"}});
  EXPECT_EQ(runs[2].Field("program"), "nothing");
  EXPECT_EQ(runs[2].Field("last"), "http://x/feed.xml");
  EXPECT_EQ(runs[2].Field("ok"), "0");
  EXPECT_EQ(runs[2].line, "process nothing -- http://x/feed.xml -> " + runs[2].Field("result"));
  EXPECT_EQ(runs[2].Field("result").rfind("not started (", 0), 0u) << runs[2].line;

  WriteFile("/ProgramFiles/kept", "old", 0444);
  ASSERT_EQ(TAP_Hdd_ChangeDir("ProgramFiles"), 1);
  EXPECT_EQ(TAP_Hdd_SaveFile("kept", "new", 3), 0);
  ExpectRecord(One(Take(), rx::LogKind::kDisk),
               "disk save \"/ProgramFiles/kept\" refused: the file may not be written",
               {{"operation", "save"},
                {"name", "/ProgramFiles/kept"},
                {"refused", "the file may not be written"}});

  TAP_FeedReport report = {};
  report.feedIndex = 1;
  report.url = "http://127.0.0.1:9/b.xml";
  report.result = FEEDREPORT_PARSED;
  report.items = 12;
  TAP_Feed_Report(&report);
  ExpectRecord(One(Take(), rx::LogKind::kFeed), "feed 2 http://127.0.0.1:9/b.xml: 12 items",
               {{"n", "2"}, {"address", "http://127.0.0.1:9/b.xml"}, {"result", "12 items"}});

  TAP_MemAlloc(100);
  TAP_MemFree(nullptr);
  ExpectRecord(One(Take(), rx::LogKind::kMemory), "memory: TAP_MemFree(0)", {});
  rx::Shutdown();
  std::vector<rx::LogRecord> end = Take();
  ASSERT_EQ(end.size(), 2u);
  ExpectRecord(end[0], "TAP unloaded", {});
  EXPECT_EQ(end[0].kind, rx::LogKind::kTapUnloaded);
  ExpectRecord(end[1], "leak: 1 memory block(s), 100 bytes not freed (sizes 100)",
               {{"what", "memory"}, {"blocks", "1"}, {"bytes", "100"}});
  EXPECT_EQ(end[1].kind, rx::LogKind::kLeak);

  // The lines are the journal's, in its order.
  std::vector<std::string> journal = rx::Journal(), inJournal;
  for (const std::string &line : journal)
    if (std::find(lines.begin(), lines.end(), line) != lines.end()) inJournal.push_back(line);
  EXPECT_EQ(inJournal, lines);
}

// TakeLog and TakeLogRecords hand out the same records, each once.
TEST_F(RxLogTest, TakeLogAndTakeLogRecordsShareTheLog) {
  TAP_Print("one");
  EXPECT_EQ(rx::TakeLog(), std::vector<std::string>{"print: one"});
  EXPECT_TRUE(rx::TakeLogRecords().empty());
  TAP_Print("two");
  std::vector<rx::LogRecord> records = rx::TakeLogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].line, "print: two");
  EXPECT_TRUE(rx::TakeLog().empty());
}

// How a TAP ends is told by the kind of the record, which the page's
// status reads: ended by itself, unloaded, or refused at its load.
TEST_F(RxLogTest, TheEndsOfATapAreKindsOfTheirOwn) {
  struct Case {
    const char *name;
    bool loaded;  // the TAP runs before `end`
    std::function<void()> end;
    rx::LogKind kind;
    const char *line;
    Fields fields;
  } cases[] = {
      {"TAP_Exit",
       true,
       [] {
         rxtest::fakeHandler = [](uint32_t event, uint32_t, uint32_t) {
           if (event == EVT_KEY) TAP_Exit();
           return 0u;
         };
         rx::Key(RKEY_Exit);
       },
       rx::LogKind::kTapEnded,
       "TAP ended",
       {}},
      {"unloaded", true, [] { rx::Shutdown(); }, rx::LogKind::kTapUnloaded, "TAP unloaded", {}},
      {"refused",
       false,
       [] {
         TAP_HeaderBlock bad = rxtest::GoodHeader();
         bad.headerSize = 16;
         rx::LoadTapLinked(rxtest::FakeTap(&bad));
       },
       rx::LogKind::kTapRefused,
       "loader: the linked TAP refused: header size 16",
       {{"why", "the linked TAP refused: header size 16"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    rx::Boot(config);
    if (c.loaded) {
      ASSERT_TRUE(Load());
    }
    Take();
    c.end();
    std::vector<rx::LogRecord> records = Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, c.kind);
    ExpectRecord(records[0], c.line, c.fields);
  }
}

}  // namespace
