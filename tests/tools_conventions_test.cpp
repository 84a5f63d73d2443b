// tools_conventions_test.cpp - what every user program does as a Unix
// program: --help and -h on standard output, --version from the TAP's
// identification record, a usage error on standard error, a manual page
// from the same source as the help; and an installed receiver that finds
// its TAP.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "man/manpage.h"
#include "platform/tap.h"
#include "tests/harness.h"
#include "tests/tool_support.h"

namespace {

namespace fs = std::filesystem;
using novti_test::ToolResult;

const char *const kPrograms[] = {"novti-receiver", "novti-feeds", "novti-feedcheck"};

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string PageSource(const std::string &program) {
  return ReadFile(std::string(NOVTI_SOURCE_DIR) + "/man/" + program + ".md");
}

// The line --version must print, from the record of the application that
// is linked into the tests, the same one the programs are built with.
std::string ExpectedVersion(const std::string &program) {
  return program + " (" + std::string(__tap_program_name__, strnlen(__tap_program_name__, 64)) +
         ") built " + std::string(__tap_etc_str__, strnlen(__tap_etc_str__, 64)) + "\n";
}

// [SECTION] The page source, as roff and as help

// One source with each kind of block and the characters roff would read as
// its own: a text line that starts with "." or "'", a backslash, and the
// hyphens of options.
const char kSource[] =
    "novti-x(1) -- try the `--frob` switch\n"
    "\n"
    "# SYNOPSIS\n"
    "\n"
    "    novti-x [--frob] FILE\n"
    "    novti-x --help\n"
    "\n"
    "# DESCRIPTION\n"
    "\n"
    "A read-only tool with a \\n in it\n"
    "and a second line.\n"
    "\n"
    ".profile and 'quoted' lines start with a dot\n"
    "or a quote.\n"
    "\n"
    "    first literal\n"
    "\n"
    "    .dot literal\n"
    "\n"
    "# OPTIONS\n"
    "\n"
    "- `--frob` *N*\n"
    "  Frobs N times, a text long enough to be wrapped onto the next line of the help.\n"
    "\n"
    "  A second paragraph.\n"
    "- `--a-rather-long-option-name`\n"
    "  Short.\n";

TEST(ManPage, RoffKeepsWhatManWouldReadAsItsOwn) {
  EXPECT_EQ(novti_man::Roff(kSource),
            ".\\\" Made by novti-mangen from man/novti-x.md; edit that file.\n"
            ".TH NOVTI\\-X 1 \"\" \"NOVTI\" \"NOVTI manual\"\n"
            ".SH NAME\n"
            "novti\\-x \\- try the \\fB\\-\\-frob\\fR switch\n"
            ".SH \"SYNOPSIS\"\n"
            ".PP\n.RS 4\n.nf\n"
            "novti\\-x [\\-\\-frob] FILE\n"
            "novti\\-x \\-\\-help\n"
            ".fi\n.RE\n"
            ".SH \"DESCRIPTION\"\n"
            ".PP\n"
            "A read-only tool with a \\en in it and a second line.\n"
            ".PP\n"
            "\\&.profile and 'quoted' lines start with a dot or a quote.\n"
            ".PP\n.RS 4\n.nf\n"
            "first literal\n"
            "\n"
            "\\&.dot literal\n"
            ".fi\n.RE\n"
            ".SH \"OPTIONS\"\n"
            ".TP\n"
            "\\fB\\-\\-frob\\fR \\fIN\\fR\n"
            "Frobs N times, a text long enough to be wrapped onto the next line of the help.\n"
            ".IP\n"
            "A second paragraph.\n"
            ".TP\n"
            "\\fB\\-\\-a\\-rather\\-long\\-option\\-name\\fR\n"
            "Short.\n");
}

TEST(ManPage, HelpIsTheSynopsisAndTheOptionsInPlainText) {
  EXPECT_EQ(novti_man::Help(kSource),
            "usage: novti-x [--frob] FILE\n"
            "       novti-x --help\n"
            "\n"
            "Options:\n"
            "  --frob N              Frobs N times, a text long enough to be wrapped onto\n"
            "                        the next line of the help.\n"
            "                        A second paragraph.\n"
            "  --a-rather-long-option-name\n"
            "                        Short.\n"
            "\n"
            "The manual page novti-x(1) tells more.\n");
  EXPECT_EQ(novti_man::Usage(kSource), "usage: novti-x [--frob] FILE\n       novti-x --help\n");
}

// [SECTION] The programs

TEST(ToolConventions, HelpGoesToStandardOutputAndVersionComesFromTheTap) {
  for (const char *program : kPrograms) {
    SCOPED_TRACE(program);
    std::string help = novti_man::Help(PageSource(program));
    ASSERT_EQ(help.rfind(std::string("usage: ") + program + " ", 0), 0u) << help;
    for (const char *option : {"-h", "--help"}) {
      ToolResult r = novti_test::RunTool(program, {option});
      EXPECT_EQ(r.status, 0) << option;
      EXPECT_EQ(r.out, help) << option;
      EXPECT_EQ(r.err, "") << option;
    }
    ToolResult v = novti_test::RunTool(program, {"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, ExpectedVersion(program));
    EXPECT_EQ(v.err, "");

    // A wrong command line: the usage on standard error, nothing on
    // standard output, exit status 2.
    ToolResult bad = novti_test::RunTool(program, {"--no-such-option"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find(novti_man::Usage(PageSource(program))), std::string::npos) << bad.err;
  }
}

TEST(ToolConventions, EachProgramHasAManualPageThatManReadsWithoutAWarning) {
  for (const char *program : kPrograms) {
    SCOPED_TRACE(program);
    std::string page = std::string(NOVTI_BINARY_DIR) + "/man/" + program + ".1";
    ASSERT_TRUE(fs::is_regular_file(page));
    // groff's man macros with every warning on; a request it does not know,
    // a font escape without its end or a line it reads as a request would
    // each be a warning.
    ToolResult r = novti_test::RunProgramAt("/usr/bin/groff", {"-man", "-ww", "-z", page});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
  }
}

// [SECTION] Installing

// `cmake --install` into a prefix of its own: the programs, the TAP and the
// manual pages land there, and the installed receiver finds its TAP in the
// library folder and installs it on a fresh disk.
TEST(Install, TheInstalledReceiverFindsItsTapAndTheToolsTheirPages) {
  novti_test::TempDir prefix;
  ToolResult install = novti_test::RunProgramAt(
      NOVTI_CMAKE_COMMAND, {"--install", NOVTI_BINARY_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.status, 0) << install.out << install.err;

  for (const char *program : kPrograms) {
    SCOPED_TRACE(program);
    std::string exe = prefix.path() + "/bin/" + program;
    ToolResult v = novti_test::RunProgramAt(exe, {"--version"});
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(v.out, ExpectedVersion(program));
    EXPECT_TRUE(fs::is_regular_file(prefix.path() + "/share/man/man1/" + program + ".1"));
  }
  std::vector<fs::path> taps;
  for (const auto &entry : fs::recursive_directory_iterator(prefix.path()))
    if (entry.path().filename() == "NOVTI.tap") taps.push_back(entry.path());
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0].parent_path().filename(), "novti");
  EXPECT_EQ(taps[0].string().rfind(prefix.path() + "/lib", 0), 0u) << taps[0];

  // The installed receiver looks for its TAP only next to itself and in its
  // library folder, so the one it puts on a fresh disk is the installed one.
  std::string disk = prefix.path() + "/disk";
  std::string script = prefix.path() + "/script.txt";
  std::ofstream(script) << "wait 1\nlog\n";
  ToolResult run = novti_test::RunProgramAt(prefix.path() + "/bin/novti-receiver",
                                            {"--disk", disk, "--no-wget", "--script", script});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("loaded NOVTI 1.14 ("), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile(disk + "/ProgramFiles/NOVTI.tap"), ReadFile(taps[0].string()));
}

}  // namespace
