// The help and the manual page name every option the command line takes and every --output field,
// read from the tables that define them, so that neither can fall behind the code.
#include <gtest/gtest.h>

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
  for (const std::string_view field : OutputFieldNames()) {
    EXPECT_NE(help.find(field), std::string::npos) << field << " is not in --help";
    EXPECT_NE(page.find(field), std::string::npos) << field << " is not in the manual page";
  }
}

}  // namespace
}  // namespace quarvelin
