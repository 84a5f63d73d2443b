// tools_boundary_test.cpp - tools/check-boundary holds the folders' include
// table: the tree passes, and a copy of it with one include that runs up
// the floor plan, sideways between feeds/ and osd/, out of the C library in
// platform/, or into the application from the receiver fails, naming the
// file, the line and the rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/cases.h"
#include "tests/harness.h"
#include "tests/tool_support.h"

namespace {

using novti_test::PrintTo;

namespace fs = std::filesystem;

// The real script is run from the source tree, so the test covers the tool as it stands, with its
// exit status and exact wording.
const std::string kCheck = std::string(NOVTI_SOURCE_DIR) + "/tools/check-boundary";

// One include added to a file of the copy, and what the check must say.
struct BoundaryCase {
  const char *name;
  // Relative to the root of the copy, and the file has to exist there already.
  const char *file;
  // Appended as it stands, odd spacing included. It must end with its closing quote or bracket,
  // because the expected name is cut out of this text.
  const char *include;
  const char *says;  // the rule, after "includes NAME: "
};
// GetParam works only in the TEST_P cases; the plain TEST_F shares the fixture for its copied tree
// and must not call it.
class CheckBoundary : public ::testing::TestWithParam<BoundaryCase> {
 protected:
  // The folders the check reads, copied once for every case.
  static void SetUpTestSuite() {
    // GoogleTest counts the plain test and the instantiated cases as two suites, so a full run
    // makes this copy twice, one after the other.
    copy = new novti_test::TempDir();
    for (const char *folder : {"app", "feeds", "osd", "settings", "state", "platform", "receiver"})
      fs::copy(std::string(NOVTI_SOURCE_DIR) + "/" + folder, copy->path() + "/" + folder,
               fs::copy_options::recursive);
  }
  static void TearDownTestSuite() {
    delete copy;
    // Cleared so that no pointer to the deleted folder is left between the two suites.
    copy = nullptr;
  }
  static novti_test::TempDir *copy;
};
novti_test::TempDir *CheckBoundary::copy = nullptr;

TEST_F(CheckBoundary, TheTreeFollowsTheTable) {
  novti_test::ToolResult own = novti_test::RunProgramAt(kCheck, {});
  EXPECT_EQ(own.status, 0) << own.out << own.err;
  // The untouched copy has to pass as well; otherwise a failure in the cases below could come from
  // the copying and not from the added include.
  novti_test::ToolResult copied = novti_test::RunProgramAt(kCheck, {copy->path()});
  EXPECT_EQ(copied.status, 0) << copied.out << copied.err;
  EXPECT_EQ(copied.out, "check-boundary: every include follows the folders' table\n");
}

TEST_P(CheckBoundary, AnIncludeAgainstTheTableFails) {
  const BoundaryCase &c = GetParam();
  const std::string path = copy->path() + "/" + c.file;
  std::ifstream in(path, std::ios::binary);
  // Stops here if the file is gone, since opening it for append below would create it anew.
  ASSERT_TRUE(in) << path;
  std::ostringstream was;
  was << in.rdbuf();
  in.close();
  const std::string original = was.str();
  const size_t line = std::count(original.begin(), original.end(), '\n') + 1;
  // The temporary stream closes at the end of this statement, so the line is on disk before the
  // check runs.
  std::ofstream(path, std::ios::binary | std::ios::app) << c.include << "\n";

  novti_test::ToolResult result = novti_test::RunProgramAt(kCheck, {copy->path()});
  // Put back before any expectation, as the next case uses the same copy and would otherwise
  // report this include too.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << original;

  EXPECT_EQ(result.status, 1) << result.out << result.err;
  std::string name = c.include;
  name = name.substr(name.find_first_of("<\""));
  // Quoted names lose their quotes and then each leading "../", so "../app/app.h" is expected as
  // app/app.h; <vector> keeps its brackets.
  if (name[0] == '"') name = name.substr(1, name.size() - 2);
  while (name.rfind("../", 0) == 0) name = name.substr(3);
  // Comparing the whole output also proves that the added include is the only finding.
  EXPECT_EQ(result.out, "check-boundary: " + std::string(c.file) + ":" + std::to_string(line) +
                            " includes " + name + ": " + c.says + "\n");
}

// The included header need not be in the copy: tests/ is not copied, yet tests/harness.h must
// still be reported.
INSTANTIATE_TEST_SUITE_P(
    Includes, CheckBoundary,
    ::testing::Values(
        BoundaryCase{"StateIncludesApp", "state/state.cpp", "#include \"app/app.h\"",
                     "state/ may include platform"},
        BoundaryCase{"StateIncludesSettings", "state/state.h", "#include \"settings/settings.h\"",
                     "state/ may include platform"},
        BoundaryCase{"SettingsIncludesTheScreens", "settings/options.cpp", "#include \"osd/osd.h\"",
                     "settings/ may include platform state"},
        BoundaryCase{"FeedsIncludeTheScreens", "feeds/download.cpp", "#include \"osd/osd.h\"",
                     "feeds/ may include platform state settings"},
        BoundaryCase{"TheScreensIncludeFeeds", "osd/ticker.cpp", "#include \"feeds/feeds.h\"",
                     "osd/ may include platform state settings"},
        BoundaryCase{"ARelativeWayUp", "osd/menu.cpp", "  #  include \"../app/app.h\"",
                     "osd/ may include platform state settings"},
        BoundaryCase{"PlatformIncludesState", "platform/hdd.cpp", "#include \"state/state.h\"",
                     "platform/ may include no other folder"},
        BoundaryCase{"PlatformTakesALibrary", "platform/strings.cpp", "#include <vector>",
                     "platform/ takes the C library only"},
        BoundaryCase{"TheApplicationIncludesTheReceiver", "app/main.cpp",
                     "#include \"receiver/receiver.h\"",
                     "app/ may include platform state feeds osd settings"},
        BoundaryCase{"TheApplicationIncludesATest", "feeds/clean.cpp",
                     "#include \"tests/harness.h\"", "feeds/ may include platform state settings"},
        BoundaryCase{"TheReceiverIncludesTheApplication", "receiver/clock.cpp",
                     "#include \"state/state.h\"",
                     "the receiver sees the application through platform/tap.h only"},
        BoundaryCase{"TheReceiverIncludesTheToolkit", "receiver/screen.cpp",
                     "#include \"platform/strings.h\"",
                     "of platform/ the receiver takes tap.h only"}),
    novti_test::CaseName());

}  // namespace
