#include "cli/drives_options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quarvelin {
namespace {

ParsedDrivesOptions Parse(std::vector<std::string_view> arguments) { return ParseDrivesOptions(arguments); }

TEST(DrivesOptions, WithoutArgumentsPrintsTheTableOfTheLiveDrives) {
  const ParsedDrivesOptions parsed = Parse({});
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.form, OutputForm::kTable);
  EXPECT_FALSE(parsed.options.all);
  EXPECT_FALSE(parsed.options.tabFile.has_value());
  EXPECT_EQ(parsed.options.warningLevel, 90);
  EXPECT_FALSE(parsed.options.help);
  EXPECT_FALSE(parsed.options.version);
}

TEST(DrivesOptions, ReadsEveryOptionInBothValueForms) {
  ParsedDrivesOptions parsed = Parse({"--check", "--all", "--tab-file", "saved.mountinfo", "--warning", "75"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.form, OutputForm::kCheck);
  EXPECT_TRUE(parsed.options.all);
  EXPECT_EQ(parsed.options.tabFile, "saved.mountinfo");
  EXPECT_EQ(parsed.options.warningLevel, 75);

  parsed = Parse({"--tab-file=/tmp/a b", "--warning=0"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(Parse({"--records", "--records"}).options.form, OutputForm::kRecords);
  EXPECT_EQ(parsed.options.tabFile, "/tmp/a b");
  EXPECT_EQ(parsed.options.warningLevel, 0);

  // A file name that looks like an option is still the option's value.
  parsed = Parse({"--tab-file", "--json"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.tabFile, "--json");
  EXPECT_EQ(parsed.options.form, OutputForm::kTable);

  EXPECT_FALSE(Parse({"-h"}).options.help);  // -h is df's human-readable sizes
  EXPECT_TRUE(Parse({"--help"}).options.help);
  EXPECT_TRUE(Parse({"--version"}).options.version);
}

TEST(DrivesOptions, DfConventions) {
  const struct {
    std::vector<std::string_view> arguments;
    SizeUnits units;
    std::vector<std::string> types;
    std::vector<std::string> excluded;
    std::vector<std::string_view> columns;
    std::vector<std::string> paths;
  } cases[] = {
      {{"-h"}, SizeUnits::kBinary, {}, {}, {}, {}},
      {{"--human-readable", "/home"}, SizeUnits::kBinary, {}, {}, {}, {"/home"}},
      {{"-H", "-h"}, SizeUnits::kBinary, {}, {}, {}, {}},  // the last one counts, as in df
      {{"--si"}, SizeUnits::kDecimal, {}, {}, {}, {}},
      {{"-t", "tmpfs", "-text4", "--type=xfs"}, SizeUnits::kWindow, {"tmpfs", "ext4", "xfs"}, {}, {}, {}},
      {{"-x", "tmpfs", "--exclude-type", "nfs"}, SizeUnits::kWindow, {}, {"tmpfs", "nfs"}, {}, {}},
      {{"--output=target,pcent", "a", "-", "--", "-h"},
       SizeUnits::kWindow,
       {},
       {},
       {"target", "pcent"},
       {"a", "-", "-h"}},
      {{"--output"},
       SizeUnits::kWindow,
       {},
       {},
       {"source", "fstype", "itotal", "iused", "iavail", "ipcent", "size", "used", "avail", "pcent", "target", "drive",
        "kind", "label", "serial"},
       {}},
      // Short options together, a value in the same argument or the next one.
      {{"-hTt", "ext4", "-lx", "nfs", "-ht", "xfs"}, SizeUnits::kBinary, {"ext4", "xfs"}, {"nfs"}, {}, {}},
      {{"-k"}, SizeUnits::kBlocks, {}, {}, {}, {}},
      {{"-B", "1M"}, SizeUnits::kBlocks, {}, {}, {}, {}},
      {{"-B1M", "-h"}, SizeUnits::kBinary, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    const ParsedDrivesOptions parsed = ParseDrivesOptions(c.arguments);
    ASSERT_EQ(parsed.error, "") << c.arguments.front();
    EXPECT_EQ(parsed.options.units, c.units) << c.arguments.front();
    EXPECT_EQ(parsed.options.types, c.types);
    EXPECT_EQ(parsed.options.excludedTypes, c.excluded);
    EXPECT_EQ(parsed.options.columns, c.columns);
    EXPECT_EQ(parsed.options.paths, c.paths);
  }
}

TEST(DrivesOptions, DfBlockSizesAndLayouts) {
  const struct {
    std::vector<std::string_view> arguments;
    std::int64_t blockSize;
  } sizes[] = {
      {{"-k"}, 1024},
      {{"-B", "1K"}, 1024},
      {{"--block-size=1M"}, 1 << 20},
      {{"-BMB"}, 1000000},
      {{"-B", "4096"}, 4096},
      {{"-B", "2kB"}, 2000},
      {{"-B", "1GiB"}, 1 << 30},
      {{"-B", "3k"}, 3072},
      {{"-BE"}, std::int64_t{1} << 60},
  };
  for (const auto& c : sizes) {
    const ParsedDrivesOptions parsed = ParseDrivesOptions(c.arguments);
    ASSERT_EQ(parsed.error, "") << c.arguments.back();
    EXPECT_EQ(parsed.options.units, SizeUnits::kBlocks);
    EXPECT_EQ(parsed.options.blockSize, c.blockSize) << c.arguments.back();
  }
  const ParsedDrivesOptions parsed = Parse({"-PTil", "--total"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_TRUE(parsed.options.posix && parsed.options.printType && parsed.options.inodes && parsed.options.localOnly &&
              parsed.options.total);
}

TEST(DrivesOptions, CheckLevelsAndForms) {
  ParsedDrivesOptions parsed = Parse({"--check", "-w", "80", "-c95", "/srv"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.form, OutputForm::kCheck);
  EXPECT_EQ(parsed.options.warningLevel, 80);
  EXPECT_EQ(parsed.options.criticalLevel, 95);
  EXPECT_EQ(parsed.options.paths, std::vector<std::string>{"/srv"});
  EXPECT_EQ(Parse({"--prometheus"}).options.form, OutputForm::kPrometheus);
  EXPECT_EQ(Parse({}).options.criticalLevel, 95);
  // Either level on the command line sets both for every drive; without them each drive has its own.
  EXPECT_TRUE(parsed.options.levelsGiven);
  EXPECT_TRUE(Parse({"--check", "-c", "99"}).options.levelsGiven);
  EXPECT_TRUE(Parse({"--warning=85"}).options.levelsGiven);
  EXPECT_FALSE(Parse({"--check", "/srv"}).options.levelsGiven);
  // -W and -K: free files (inodes) in percent, apart from the space's levels.
  const ParsedDrivesOptions files = Parse({"--check", "-W", "10", "--icritical=5"});
  ASSERT_EQ(files.error, "");
  EXPECT_EQ(files.options.filesWarningFree, 10);
  EXPECT_EQ(files.options.filesCriticalFree, 5);
  EXPECT_FALSE(files.options.levelsGiven);
  EXPECT_FALSE(Parse({"--check"}).options.filesWarningFree.has_value());
  EXPECT_EQ(Parse({"--check", "-W", "5", "-K", "10"}).error,
            "the free files' warning level 5 is below their critical level 10");

  // A bad command line that asks for --check still gets the check's UNKNOWN status.
  const std::vector<std::string_view> bad{"--bogus", "--check"};
  EXPECT_TRUE(AsksForCheck(bad));
  const std::vector<std::string_view> path{"--", "--check"};
  EXPECT_FALSE(AsksForCheck(path));
}

TEST(DrivesOptions, TimeoutIsSecondsWholeOrDecimal) {
  const struct {
    std::vector<std::string_view> arguments;
    int milliseconds;
  } cases[] = {
      {{}, 5000},
      {{"--timeout", "10"}, 10000},
      {{"--timeout=0.5"}, 500},
      {{"--timeout", "0.0001"}, 1},
      {{"--timeout", "3600"}, 3600000},
  };
  for (const auto& c : cases) {
    const ParsedDrivesOptions parsed = ParseDrivesOptions(c.arguments);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.timeoutMs, c.milliseconds);
  }
}

TEST(DrivesOptions, NamesWhatIsWrongWithTheCommandLine) {
  const struct {
    std::vector<std::string_view> arguments;
    std::string error;
  } cases[] = {
      {{"--jsn"}, "unknown option '--jsn'"},
      {{"-x"}, "option --exclude-type needs a file system type"},
      {{"-q"}, "unknown option '-q'"},
      {{"--type="}, "option --type needs a file system type"},
      {{"--output="}, "option --output needs a field name after '='"},
      {{"--output=size,bogus"}, "option --output has no field 'bogus'"},
      {{"--output=size,size"}, "option --output names a field twice: 'size'"},
      {{"--output=size,"}, "option --output has an empty field name"},
      {{"--check", "-w", "96"}, "the warning level 96 is above the critical level 95"},
      {{"-c", "x"}, "option --critical takes a whole number from 0 to 100, not 'x'"},
      {{"--json", "--prometheus"}, "--json and --prometheus cannot be combined"},
      {{""}, "an empty PATH names no drive"},
      {{"--tab-file"}, "option --tab-file needs a file name"},
      {{"--tab-file="}, "option --tab-file needs a file name"},
      {{"--warning"}, "option --warning needs a number from 0 to 100"},
      {{"--warning", "101"}, "option --warning takes a whole number from 0 to 100, not '101'"},
      {{"--warning", "-1"}, "option --warning takes a whole number from 0 to 100, not '-1'"},
      {{"--warning=9x"}, "option --warning takes a whole number from 0 to 100, not '9x'"},
      {{"--warning="}, "option --warning takes a whole number from 0 to 100, not ''"},
      {{"--warning", "99999999999999999999"},
       "option --warning takes a whole number from 0 to 100, not '99999999999999999999'"},
      {{"--records", "--json"}, "--records and --json cannot be combined"},
      {{"--json", "--records"}, "--records and --json cannot be combined"},
      {{"--record", "--json"}, "--json and --record cannot be combined"},
      // The first fault is the one named.
      {{"--bad", "--worse"}, "unknown option '--bad'"},
      {{"--warningx=5"}, "unknown option '--warningx=5'"},
      {{"--timeout"}, "option --timeout needs a number of seconds"},
      {{"--timeout", "0"}, "option --timeout takes a number of seconds above 0 and up to 3600, not '0'"},
      {{"--timeout=-2"}, "option --timeout takes a number of seconds above 0 and up to 3600, not '-2'"},
      {{"--timeout", "5s"}, "option --timeout takes a number of seconds above 0 and up to 3600, not '5s'"},
      {{"--timeout", "3601"}, "option --timeout takes a number of seconds above 0 and up to 3600, not '3601'"},
      {{"--timeout", "nan"}, "option --timeout takes a number of seconds above 0 and up to 3600, not 'nan'"},
      {{"-hq"}, "unknown option '-q'"},
      {{"--all=yes"}, "option --all takes no value"},
      {{"-B", "0"}, "option --block-size takes a block size (1K, 1M, 4096, 1MB), not '0'"},
      {{"-B", "1Q"}, "option --block-size takes a block size (1K, 1M, 4096, 1MB), not '1Q'"},
      {{"-BZ"}, "option --block-size takes a block size (1K, 1M, 4096, 1MB), not 'Z'"},
      {{"-B99999999999G"}, "option --block-size takes a block size (1K, 1M, 4096, 1MB), not '99999999999G'"},
      // Options that do nothing in a form are refused, not ignored.
      {{"--prometheus", "--output"}, "option --output does nothing with --prometheus"},
      {{"--check", "--output=size"}, "option --output does nothing with --check"},
      {{"-h", "--json"}, "option -h does nothing with --json"},
      {{"--records", "--si"}, "option --si does nothing with --records"},
      {{"-c", "90"}, "option -c does nothing without --check"},
      {{"--json", "-w80"}, "option -w does nothing with --json"},
      {{"--check", "-i"}, "option -i does nothing with --check"},
      {{"--prometheus", "--total"}, "option --total does nothing with --prometheus"},
      // Combinations df refuses.
      {{"-P", "--output=size"}, "options -P and --output cannot be combined"},
      {{"--output", "-i"}, "options -i and --output cannot be combined"},
      {{"-T", "--output=size"}, "options -T and --output cannot be combined"},
      {{"-t", "tmpfs", "-x", "tmpfs"}, "the file system type 'tmpfs' is both selected and excluded"},
      {{"--record", "-w", "80"}, "option -w does nothing with --record"},
      {{"--usage", "--check"}, "--usage and --check cannot be combined"},
      {{"--usage", "/a", "/b"}, "--usage takes one PATH at most"},
      {{"--depth", "x"}, "option --depth takes a whole number from 0 to 1000, not 'x'"},
      {{"--depth"}, "option --depth takes a whole number from 0 to 1000, not ''"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (auto argument : c.arguments) shown.append(argument).push_back(' ');
    const ParsedDrivesOptions parsed = ParseDrivesOptions(c.arguments);
    EXPECT_EQ(parsed.error, c.error) << shown;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << shown;
  }
}

TEST(DrivesOptions, HelpNamesEveryOption) {
  const std::string_view help = DrivesHelpText();
  for (std::string_view option : {"--records",        "--json",        "--all",        "--tab-file FILE",
                                  "--warning N",      "--help",        "--version",    "NO_COLOR",
                                  "--human-readable", "--si",          "--type TYPE",  "--exclude-type TYPE",
                                  "--output",         "--prometheus",  "--check",      "--critical N",
                                  "TERM=dumb",        "PATH",          "--block-size", "--inodes",
                                  "--print-type",     "--portability", "--total",      "--local",
                                  "itotal",           "ipcent",        "--record",     "fullin",
                                  "--timeout",        "--usage",       "--depth N"})
    EXPECT_NE(help.find(option), std::string_view::npos) << option;
  EXPECT_TRUE(help.starts_with("Usage: quarvelin-drives"));
  EXPECT_TRUE(help.ends_with("\n"));
}

}  // namespace
}  // namespace quarvelin
