/*
 * Checks that the Prometheus address can be set and cleared in the settings text while other lines
 * keep their bytes, new lines taking over the file's CRLF.
 */
#include "settings/fleet_settings.h"

#include <gtest/gtest.h>

namespace quarvelin {
namespace {

TEST(FleetSettings, TheServerIsSetAndRemovedWithoutTouchingTheRest) {
  const std::string file = "[Options]\r\nWarning Level=80\r\n[Drive /srv]\r\nHidden=1\r\n";
  const std::string set = WithPrometheusUrl(file, "https://prom:9090");
  EXPECT_EQ(set, file + "[Fleet]\r\nPrometheus URL=https://prom:9090\r\n");
  EXPECT_EQ(FleetSettingsIn(set).prometheusUrl, "https://prom:9090");
  EXPECT_EQ(FleetSettingsIn(set).tokenFile, "");
  const std::string withToken = set + "Token File=/home/u/.prom-token\r\n";
  EXPECT_EQ(FleetSettingsIn(withToken).tokenFile, "/home/u/.prom-token");
  // Clearing the URL keeps the token file's line.
  EXPECT_EQ(WithPrometheusUrl(withToken, ""), file + "[Fleet]\r\nToken File=/home/u/.prom-token\r\n");
  // With no token line left, the emptied [Fleet] header goes too, giving back the starting text.
  EXPECT_EQ(WithPrometheusUrl(set, ""), file);
}

}  // namespace
}  // namespace quarvelin
