// The help and the manual page name every option the command line takes and every --output field,
// read from the tables that define them, so that neither can fall behind the code.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/drive_columns.h"
#include "cli/drives_options.h"

namespace quarvelin {
namespace {

// The manual page's text with roff's escaped hyphens ("\-") read as hyphens.
std::string ManPageText() {
  std::ifstream in(QUARVELIN_DRIVES_MAN_PAGE);
  std::stringstream text;
  text << in.rdbuf();
  std::string page = text.str();
  for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) page.erase(at, 1);
  return page;
}

TEST(OptionDocs, HelpAndManualPageNameEveryOptionAndOutputField) {
  const std::string help(DrivesHelpText());
  const std::string page = ManPageText();
  ASSERT_FALSE(page.empty());
  for (const std::string& option : DrivesOptionSpellings()) {
    EXPECT_NE(help.find(option), std::string::npos) << option << " is not in --help";
    EXPECT_NE(page.find(option), std::string::npos) << option << " is not in the manual page";
  }
  std::vector<std::string_view> fields(OutputFieldNames().begin(), OutputFieldNames().end());
  for (const NamedField& named : NamedOnlyFields()) fields.push_back(named.name);
  for (const std::string_view field : fields) {
    EXPECT_NE(help.find(field), std::string::npos) << field << " is not in --help";
    EXPECT_NE(page.find("\\fB" + std::string(field) + "\\fR"), std::string::npos)
        << field << " is not in the manual page";
  }
  // Every field --output takes is one of those.
  for (const DriveColumn& column : DriveColumns()) {
    if (column.name.empty()) continue;
    EXPECT_NE(std::find(fields.begin(), fields.end(), column.name), fields.end())
        << column.name << " is taken by --output but not listed";
  }
}

// The help is made from the option table: no line is wider than 100 columns, and each option's words
// start in one column unless its names are wider.
TEST(OptionDocs, HelpLinesFitAndLineUp) {
  std::istringstream help{std::string(DrivesHelpText())};
  for (std::string line; std::getline(help, line);) {
    EXPECT_LE(line.size(), 100u) << line;
    if (!line.starts_with("  -") && !line.starts_with("      --")) continue;
    const std::size_t gap = line.find("  ", line.find('-'));
    ASSERT_NE(gap, std::string::npos) << line;
    const std::size_t words = line.find_first_not_of(' ', gap);
    EXPECT_TRUE(words == 24 || (gap > 22 && words == gap + 2)) << line;
  }
}

}  // namespace
}  // namespace quarvelin
