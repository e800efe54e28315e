// quarvelin-drives as df users and monitoring systems run it, on tmpfs and FUSE mounts made by
// the test (root only): -h against df -h, -t/-x, PATH and --output, shortening on a narrow
// terminal, --check's statuses, --prometheus and exact bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../drives/real_mounts.h"
#include "base/unique_fd.h"
#include "child_program.h"
#include "drives_run.h"
#include "prometheus_text_parser.h"

namespace quarvelin {
namespace {

using testing::ChildEnvironment;
using testing::ChildRun;
using testing::Drives;
using testing::kProgram;
using testing::Lines;
using testing::RunChild;
using testing::RunChildOnTerminal;

// The 64-bit type keeps products such as 3 * kKiB * kKiB, and the byte counts passed to Grow, out
// of int arithmetic.
constexpr std::int64_t kKiB = 1024;

// Splits at any run of blanks, so two tables compare equal whatever padding their columns have. A
// heading or value of two words becomes two entries: "Mounted on" gives "Mounted" and "on".
std::vector<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// Appends bytes (zeros) to a file, so that a tmpfs gives it that many more bytes of pages.
void Grow(const std::string& path, std::int64_t bytes) {
  // O_APPEND makes repeated calls on one path add up, which the steps of
  // CheckStatusesFollowTheUsedShare rely on.
  const UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  const std::vector<char> zeros(static_cast<std::size_t>(bytes), '\0');
  // One write has to take everything: a tmpfs with too little room gives a short count or -1, and
  // a failed open ends here too. The ASSERT leaves only this function, so the calling test goes
  // on, already marked as failed.
  ASSERT_EQ(write(fd.get(), zeros.data(), zeros.size()), static_cast<ssize_t>(zeros.size()));
}

class DrivesOnTmpfs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so no test here has to ask for root again.
    if (!testing::CanMount()) GTEST_SKIP() << "mounting needs root";
  }
  // A tmpfs of that size at a new folder of that name; its mount point.
  std::string Tmpfs(const std::string& name, const std::string& size, const std::string& source = "qv-tmpfs") {
    const std::string target = folder_.Folder(name);
    // The size goes to the kernel as it is written, so it takes tmpfs's own suffixes, such as
    // "1500k" or "64m".
    mounts_.emplace_back(source, target, "tmpfs", "size=" + size);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(mounts_.back().Mounted()) << target << ": " << mounts_.back().Error();
    return target;
  }

  // The order of these two members matters: members are destroyed in reverse, so the mounts go
  // before the folder that holds their mount points.
  testing::TempFolder folder_;
  std::vector<testing::ScopedMount> mounts_;
};

TEST_F(DrivesOnTmpfs, HumanSizesAreDfsOnTheSameMount) {
  const std::string target = Tmpfs("human", "64m");
  // The five extra bytes take one more page, so the used size is no round number and the rounding
  // shows. With 4 KiB pages it is 3149824 bytes: df rounds up, to 3.1M with -h and 3.2M with -H.
  Grow(target + "/a", 3 * kKiB * kKiB + 5);
  for (const char* units : {"-h", "-H"}) {
    const ChildRun ours = Drives({units, "--output=size,used,avail", target});
    ASSERT_EQ(ours.exitStatus, 0) << ours.err;
    // LC_ALL=C keeps df's decimal point and messages independent of the machine's language.
    const ChildRun df =
        RunChild({"/usr/bin/df", units, "--output=size,used,avail", target}, ChildEnvironment({"LC_ALL=C"}));
    if (!df.started || df.exitStatus != 0) GTEST_SKIP() << "no df here";
    const auto ourLines = Lines(ours.out);
    const auto dfLines = Lines(df.out);
    ASSERT_EQ(ourLines.size(), 2u) << ours.out;
    ASSERT_EQ(dfLines.size(), 2u) << df.out;
    EXPECT_EQ(Words(ourLines[1]), Words(dfLines[1])) << units << "\n" << ours.out << df.out;
  }
  const ChildRun table = Drives({"-h", "--output=size", target});
  // From ten units on there is no decimal, hence "64M" and not "64.0M". at() throws if the row is
  // missing, which fails the test instead of reading past the end.
  EXPECT_EQ(Words(Lines(table.out).at(1)), std::vector<std::string>{"64M"});
}

TEST_F(DrivesOnTmpfs, TypesPathsAndOutputFields) {
  const std::string first = Tmpfs("first", "1m", "qv-first");
  const std::string second = Tmpfs("second", "2m", "qv-second");
  auto targets = [](const ChildRun& run) {
    std::vector<std::string> shown;
    for (const auto& line : Lines(run.out)) shown.push_back(line);
    return shown;
  };
  // Compares whole lines, so a longer path that merely contains the mount point does not count,
  // and padding after it would fail the test.
  auto shows = [](const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };
  ChildRun run = Drives({"-t", "tmpfs", "--output=target"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // The machine may have other tmpfs mounts in this list, so the test asks only whether its own
  // two are present.
  EXPECT_TRUE(shows(targets(run), first) && shows(targets(run), second)) << run.out;
  // Covers both spellings of an option's value, apart and attached, and shows that a second -x
  // adds to the first.
  run = Drives({"-x", "tmpfs", "-xramfs", "--output=target"});
  EXPECT_FALSE(shows(targets(run), first) || shows(targets(run), second)) << run.out;
  run = Drives({"-t", "tmpfs", "-t", "xfs", "--output=fstype"});
  // Repeated -t options add up as well. The machine needs no xfs mount for this: each line that
  // does appear must be the heading or one of the two types.
  for (const auto& line : Lines(run.out)) EXPECT_TRUE(line == "File system" || line == "tmpfs" || line == "xfs");

  // PATHs: the drives holding them, once each, in drive order; relative paths from the working folder.
  run = Drives({"-h", "--output=source,fstype,size,target,kind", second + "/.", first, second});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const auto lines = Lines(run.out);
  // Three paths but two drives, since second + "/." and second lie on the same one: a heading and
  // two rows. The first mount comes first although the arguments begin with the second.
  ASSERT_EQ(lines.size(), 3u) << run.out;
  // Five columns give seven words here, because "File system" and "Mounted on" are split.
  EXPECT_EQ(Words(lines[0]), (std::vector<std::string>{"Source", "File", "system", "Total", "Mounted", "on", "Kind"}));
  EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"qv-first", "tmpfs", "1.0M", first, "RAM", "Disk"})) << lines[1];
  EXPECT_EQ(Words(lines[2]).front(), "qv-second");

  // A path on no drive (proc is none) is named, with status 1; in --check it is UNKNOWN.
  run = Drives({first, "/proc/self"});
  EXPECT_EQ(run.exitStatus, 1);
  // The valid path given beside it is not printed either. This differs from a path that does not
  // exist, where the other paths still get their rows.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "quarvelin-drives: '/proc/self' is on no drive of the list\n");
  run = Drives({"--check", "/proc/self"});
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.out, "DRIVES UNKNOWN - '/proc/self' is on no drive of the list\n");
}

// df's options that scripts use, against df's own output on the same mount: the figures and the
// headings of each column agree (our default table has columns of its own, so -P, -i and --output
// are compared, and -k and -B through --output).
TEST_F(DrivesOnTmpfs, DfOptionsGiveDfsFigures) {
  const std::string target = Tmpfs("options", "1500k", "qv-options");
  // 1500 KiB is no whole number of MiB or MB, and 5000 bytes fill no whole number of pages, so the
  // cases with larger units depend on rounding. With 4 KiB pages 8 KiB are used, and -B 1M has to
  // show the total as 2.
  Grow(target + "/a", 5000);
  const std::vector<std::vector<std::string>> cases{
      {"-P"},
      {"-PT"},
      {"-Pk"},
      {"-Ph"},
      {"-PH"},
      {"-Pi"},
      {"-Pih"},
      {"-P", "--total"},
      {"-PTt", "tmpfs"},
      {"-Pl"},
      {"-k", "--output=size,used,avail"},
      {"-B", "1M", "--output=size,used,avail"},
      {"-B1MB", "--output=size,used,avail"},
      {"-B", "3k", "--output=size,used,avail,target"},
      {"--output=itotal,iused,iavail,ipcent"},
  };
  // Taken by value, because the mount point is appended to each case before both programs get the
  // same arguments.
  for (std::vector<std::string> arguments : cases) {
    arguments.push_back(target);
    std::vector<std::string> dfArguments = arguments;
    dfArguments.insert(dfArguments.begin(), "/usr/bin/df");
    const ChildRun df = RunChild(dfArguments, ChildEnvironment({"LC_ALL=C"}));
    if (!df.started || df.exitStatus != 0) GTEST_SKIP() << "no df here";
    const ChildRun ours = Drives(arguments);
    ASSERT_EQ(ours.exitStatus, 0) << ours.err;
    const auto ourLines = Lines(ours.out);
    const auto dfLines = Lines(df.out);
    // Has to hold before the loop, which uses df's line count to index our lines too.
    ASSERT_EQ(ourLines.size(), dfLines.size()) << arguments.front() << "\n" << ours.out << df.out;
    for (std::size_t i = 0; i < dfLines.size(); ++i) {
      auto dfWords = Words(dfLines[i]);
      auto ourWords = Words(ourLines[i]);
      // --output's headings are ours for the size columns ("Free" for df's "Avail").
      if (i == 0 && arguments.front().find('P') == std::string::npos) continue;
      EXPECT_EQ(ourWords, dfWords) << arguments.front() << "\n" << ours.out << df.out;
    }
  }
  // A selection that leaves nothing: df's message and status.
  const ChildRun df = RunChild({"/usr/bin/df", "-t", "nosuchfs"}, ChildEnvironment({"LC_ALL=C"}));
  const ChildRun ours = Drives({"-t", "nosuchfs"});
  EXPECT_EQ(ours.exitStatus, 1);
  EXPECT_EQ(ours.err, "quarvelin-drives: no file systems processed\n");
  if (df.started) {
    EXPECT_EQ(df.exitStatus, ours.exitStatus);
    // Only the end is compared, as df may print warnings about other mounts before this message.
    EXPECT_TRUE(df.err.ends_with("df: no file systems processed\n")) << df.err;
  }
}

TEST_F(DrivesOnTmpfs, PathsAreLookedUpAsDfLooksThemUp) {
  const std::string target = Tmpfs("looked-up", "1m", "qv-looked-up");
  // The link lies in a folder outside the tmpfs, so only following it leads to the right drive.
  // Its text ends in "/", yet the row must show the mount point without one.
  const std::string link = folder_.Folder("elsewhere") + "/link";
  ASSERT_EQ(symlink((target + "/").c_str(), link.c_str()), 0);
  // A link leads to the drive it points at, as in df.
  ChildRun run = Drives({"--output=source,target", link});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  ASSERT_EQ(Lines(run.out).size(), 2u) << run.out;
  EXPECT_EQ(Words(Lines(run.out)[1]), (std::vector<std::string>{"qv-looked-up", target}));
  // A missing path: df's message and status 1, the other paths still printed; CRITICAL under --check.
  const std::string missing = target + "v";
  // The missing path is the mount point plus one letter, so it begins with the mount point's text
  // without lying below it. Comparing mere prefixes would put it on this drive.
  run = Drives({"--output=target", missing, target});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "quarvelin-drives: " + missing + ": No such file or directory\n");
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"Mounted on", target}));
  const ChildRun df = RunChild({"/usr/bin/df", missing}, ChildEnvironment({"LC_ALL=C"}));
  if (df.started) {
    EXPECT_EQ(df.exitStatus, run.exitStatus) << df.err;
  }
  run = Drives({"--check", missing});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "DRIVES CRITICAL - " + missing + " is not accessible: No such file or directory\n");
  const ChildRun checkDisk =
      RunChild({"/usr/lib/nagios/plugins/check_disk", "-w", "10%", "-c", "5%", "-p", missing}, ChildEnvironment());
  // By convention, status 127 means that a command was not found, so a machine without the plugin
  // passes on our own expectations alone.
  if (checkDisk.started && checkDisk.exitStatus != 127) {
    EXPECT_EQ(checkDisk.exitStatus, run.exitStatus);
    // The words before " - " are each program's own; from there on the two messages must be
    // identical.
    EXPECT_EQ(checkDisk.out.substr(checkDisk.out.find(" - ")), run.out.substr(run.out.find(" - ")));
  }
}

TEST_F(DrivesOnTmpfs, ExactBytesEqualStatvfs) {
  const std::string target = Tmpfs("exact", "3m");
  Grow(target + "/a", 12345);
  const ChildRun run = Drives({"--json", target});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const auto drive = nlohmann::json::parse(run.out).at("drives").at(0);
  // The word struct is needed, because the function of the same name hides the type.
  struct statvfs figures {};
  ASSERT_EQ(statvfs(target.c_str(), &figures), 0);
  // statvfs counts its blocks in units of f_frsize, not of f_bsize.
  const auto unit = static_cast<std::int64_t>(figures.f_frsize);
  EXPECT_EQ(drive["mountPoint"], target);
  EXPECT_EQ(drive["source"], "qv-tmpfs");
  EXPECT_EQ(drive["totalBytes"], static_cast<std::int64_t>(figures.f_blocks) * unit);
  EXPECT_EQ(drive["freeBytes"], static_cast<std::int64_t>(figures.f_bavail) * unit);
  EXPECT_EQ(drive["freeWithReserveBytes"], static_cast<std::int64_t>(figures.f_bfree) * unit);
  EXPECT_EQ(drive["availableBytes"], static_cast<std::int64_t>(figures.f_bavail) * unit);
  // Used is the total less what ordinary users can still get, so blocks reserved for root count as
  // used. On this mount, with 4 KiB pages, 12345 bytes take four pages: 16384 used and 3129344
  // free of 3145728.
  EXPECT_EQ(drive["usedBytes"], static_cast<std::int64_t>(figures.f_blocks - figures.f_bavail) * unit);

  const std::string text = Drives({"--prometheus"}).out;
  const auto parse = testing::ParsePrometheusText(text);
  ASSERT_EQ(parse.error, "") << text;
  std::map<std::string, std::string> ours;
  for (const auto& sample : parse.samples)
    if (sample.labels.contains("mountpoint") && sample.labels.at("mountpoint") == target)
      ours[sample.name] = sample.valueText;
  // Compared as text, so a value printed in rounded or exponent form would fail. at() throws for a
  // missing series, where [] would quietly insert an empty one.
  EXPECT_EQ(ours.at("quarvelin_drive_size_bytes"), std::to_string(static_cast<std::int64_t>(figures.f_blocks) * unit));
  EXPECT_EQ(ours.at("quarvelin_drive_avail_bytes"), std::to_string(static_cast<std::int64_t>(figures.f_bavail) * unit));
  EXPECT_EQ(ours.at("quarvelin_drive_unreachable"), "0");
}

// The series a monitoring system keeps stay the same when a mount before them goes and their letter moves.
TEST_F(DrivesOnTmpfs, MonitoringLabelsStayWhenLettersMove) {
  const std::string before = Tmpfs("before", "1m", "qv-before");
  const std::string kept = Tmpfs("kept", "2m", "qv-kept");
  // Read-only gives the readonly series a value of 1 to check, and keeps the mount's figures from
  // changing between the two readings.
  ASSERT_EQ(mount(nullptr, kept.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  struct statvfs figures {};
  ASSERT_EQ(statvfs(kept.c_str(), &figures), 0);
  // Per series (name and labels) of the kept mount: its value; the info series' letter apart.
  auto keptSeries = [&](std::string& letter) {
    const std::string text = Drives({"--prometheus"}).out;
    const auto parse = testing::ParsePrometheusText(text);
    EXPECT_EQ(parse.error, "") << text;
    std::map<std::string, std::string> series;
    // A copy, because the drive label is erased from it below.
    for (auto sample : parse.samples) {
      if (!sample.labels.contains("mountpoint") || sample.labels.at("mountpoint") != kept) continue;
      if (sample.name == "quarvelin_drive_info") letter = sample.labels.at("drive");
      // The letter is handed out through the parameter and left out of the key. A key reads like
      // "quarvelin_drive_readonly device=qv-kept fstype=tmpfs mountpoint=" and the path.
      sample.labels.erase("drive");
      std::string key = sample.name;
      for (const auto& [name, value] : sample.labels) key += " " + name + "=" + value;
      series[key] = sample.valueText;
    }
    return series;
  };
  auto perfLabels = [&] {
    const std::string out = Drives({"--check", "-w", "100", "-c", "100", kept}).out;
    // Only the perfdata is kept: the text before it names the drive by its letter, which is
    // expected to change.
    return out.substr(out.find(" | "));
  };
  std::string firstLetter;
  const auto first = keptSeries(firstLetter);
  const std::string firstPerf = perfLabels();
  EXPECT_EQ(first.at("quarvelin_drive_readonly device=qv-kept fstype=tmpfs mountpoint=" + kept), "1");
  EXPECT_EQ(first.at("quarvelin_drive_files device=qv-kept fstype=tmpfs mountpoint=" + kept),
            std::to_string(figures.f_files));
  EXPECT_EQ(first.at("quarvelin_drive_files_free device=qv-kept fstype=tmpfs mountpoint=" + kept),
            std::to_string(figures.f_ffree));
  EXPECT_TRUE(firstPerf.starts_with(" | '" + kept + "'=")) << firstPerf;

  mounts_.front() = testing::ScopedMount();  // unmounts the mount before it
  std::string secondLetter;
  const auto second = keptSeries(secondLetter);
  // Guards the test itself: if the letter had not moved, the equal series below would prove
  // nothing.
  EXPECT_NE(firstLetter, secondLetter);
  EXPECT_EQ(first, second);
  EXPECT_EQ(perfLabels(), firstPerf);
}

TEST_F(DrivesOnTmpfs, ANarrowTerminalShortensTheMountPointAPipeNever) {
  const std::string target = Tmpfs("a-mount-point-with-a-name-far-too-long-for-a-narrow-terminal", "1m");
  const ChildRun narrow =
      RunChildOnTerminal({kProgram, "-h", target}, ChildEnvironment(), std::chrono::seconds(60), 60);
  ASSERT_EQ(narrow.exitStatus, 0) << narrow.out;
  const auto lines = Lines(narrow.out);
  // The heading, the drive and the TOTAL line that ends the default table; the forms with --output
  // above have no such line.
  ASSERT_EQ(lines.size(), 3u) << narrow.out;
  for (const auto& line : lines) EXPECT_LE(line.size(), 60u) << line;
  EXPECT_NE(lines[1].find("..."), std::string::npos) << lines[1];
  EXPECT_EQ(narrow.out.find(target), std::string::npos);

  // COLUMNS is set on purpose: even then, output that goes to a pipe must keep the full path,
  // since scripts read it.
  const ChildRun piped = Drives({"-h", target}, {"COLUMNS=60"});
  EXPECT_NE(piped.out.find(target), std::string::npos) << piped.out;
}

// Cells a terminal gives a UTF-8 text: two for the CJK ideographs used here, one for the rest.
std::size_t Cells(const std::string& text) {
  std::size_t cells = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the sequence, so the text must be valid UTF-8. Three-byte
    // leads from 0xE3 on start at U+3000, where the kana and ideographs lie: "漢" (E6 BC A2) is
    // three bytes and two cells.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    cells += length == 3 && lead >= 0xE3 ? 2 : 1;
    i += length;
  }
  return cells;
}

TEST_F(DrivesOnTmpfs, HostileMountPointsOnASixtyColumnTerminal) {
  // A "|", a C1 control (CSI), a bidirectional override, CJK and a byte that is not UTF-8.
  const std::string name =
      "pipe|x\xc2\x9b"
      "2J\xe2\x80\xae"
      "evil漢字の名前\xff";
  // The literal above is in pieces because a hex escape takes every hex digit that follows:
  // without the breaks, the "2" of "2J" and the "e" of "evil" would become part of the escapes
  // before them.
  const std::string target = Tmpfs(name, "1m", "qv-hostile");
  const ChildRun table = RunChildOnTerminal({kProgram}, ChildEnvironment(), std::chrono::seconds(60), 60);
  ASSERT_EQ(table.exitStatus, 0) << table.out;
  // These raw bytes could steer the terminal, reorder the line or break its encoding. Their
  // absence is also what lets Cells read the lines below as valid UTF-8.
  for (const std::string bad : {"\xc2\x9b", "\xe2\x80\xae", "\xff"})
    EXPECT_EQ(table.out.find(bad), std::string::npos) << table.out;
  const auto lines = Lines(table.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].find("Kind"), std::string::npos) << lines[0];  // left out rather than wrap
  // Measured in cells, since a CJK character takes three bytes but only two columns.
  for (const auto& line : lines) EXPECT_LE(Cells(line), 60u) << line;

  const ChildRun check = Drives({"--check", "-w", "100", "-c", "100", target});
  const std::size_t cut = check.out.find('|');
  ASSERT_NE(cut, std::string::npos) << check.out;
  EXPECT_EQ(check.out.substr(cut - 1, 3), " | ") << check.out;  // the first "|" starts the perfdata
  // The perfdata label holds the mount point as well, so this also covers the "|" in the name
  // there.
  EXPECT_EQ(check.out.find('|', cut + 1), std::string::npos) << check.out;
  // The "|", the C1 control, the override and the stray byte each become one "?", while the CJK
  // text stays as it is.
  EXPECT_NE(check.out.find("pipe?x?2J?evil漢字の名前?"), std::string::npos) << check.out;
}

TEST_F(DrivesOnTmpfs, CheckStatusesFollowTheUsedShare) {
  const std::string target = Tmpfs("check", "1m");
  // Each amount comes on top of the earlier ones: 512 KiB of 1024 is 50%, 820 is about 80% and
  // 1016 about 99%, on either side of the limits 70 and 90. The last step leaves 8 KiB free, so
  // its write still fits.
  const struct {
    std::int64_t grow;
    int status;
    const char* word;
  } steps[] = {{512 * kKiB, 0, "DRIVES OK - 1 drive, fullest "},
               {308 * kKiB, 1, "DRIVES WARNING - "},
               {196 * kKiB, 2, "DRIVES CRITICAL - "}};
  for (const auto& step : steps) {
    Grow(target + "/fill", step.grow);
    const ChildRun run = Drives({"--check", "-w", "70", "-c", "90", target});
    EXPECT_EQ(run.exitStatus, step.status) << run.out;
    EXPECT_TRUE(run.out.starts_with(step.word)) << run.out;
    EXPECT_NE(run.out.find(" | '"), std::string::npos) << run.out;
  }
  // The second case is wrong only through a default: critical is 95% when not given, as the
  // perfdata limit of 996147 for a 1048576-byte mount shows, and a warning limit of 96 lies above
  // it.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--check", "--bogus"}, std::vector<std::string>{"--check", "-w", "96"}}) {
    const ChildRun run = Drives(bad);
    // A mistake in the arguments must not end with 1 or 2, which a monitoring system would take
    // for the state of a drive.
    EXPECT_EQ(run.exitStatus, 3) << run.out;
    EXPECT_TRUE(run.out.starts_with("DRIVES UNKNOWN - ")) << run.out;
  }
}

#ifdef QUARVELIN_FUSE_HANG_HELPER
TEST(DrivesCheck, ADeadMountIsCriticalAndItsPathIsNeverTouched) {
  if (!testing::CanMountFuse()) GTEST_SKIP() << "mounting FUSE needs root and /dev/fuse";
  testing::TempFolder folder;
  // Declared after the folder, so it is destroyed first, while its mount point still exists.
  testing::FuseMount hang(folder, "hang", QUARVELIN_FUSE_HANG_HELPER);
  if (!hang.Ready()) GTEST_SKIP() << "cannot mount the FUSE helper";
  // The path lies below the dead mount, and the answer has to be about the mount itself:
  // "unreachable", not a complaint about the path. The 60 seconds turn a run that hangs into a
  // failed test.
  const ChildRun run =
      RunChild({kProgram, "--check", hang.Target() + "/deep/inside"}, ChildEnvironment(), std::chrono::seconds(60));
  ASSERT_FALSE(run.killed) << "quarvelin-drives did not end";
  EXPECT_EQ(run.exitStatus, 2) << run.out << run.err;
  EXPECT_TRUE(run.out.starts_with("DRIVES CRITICAL - ")) << run.out;
  EXPECT_NE(run.out.find(hang.Target() + " unreachable"), std::string::npos) << run.out;

  // A link to the dead mount is looked up in a probe helper, which does not come back in time.
  const std::string link = folder.Folder("links") + "/to-hang";
  // The link itself lies on a file system that answers, and nothing in its own path shows that it
  // leads to the dead mount.
  ASSERT_EQ(symlink(hang.Target().c_str(), link.c_str()), 0);
  const ChildRun linked = RunChild({kProgram, "--check", link}, ChildEnvironment(), std::chrono::seconds(60));
  ASSERT_FALSE(linked.killed) << "quarvelin-drives did not end";
  EXPECT_EQ(linked.exitStatus, 2) << linked.out << linked.err;
  // Here the message names the link as it was given, unlike the case above, which names the mount
  // point.
  EXPECT_NE(linked.out.find(link + " is not accessible: it does not answer"), std::string::npos) << linked.out;
}
#endif

}  // namespace
}  // namespace quarvelin
