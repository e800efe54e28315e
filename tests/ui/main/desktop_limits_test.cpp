// A desktop that cannot keep windows on top or tell the window's place: nothing is offered in vain,
// and the stored choices survive a save.
#include "created_window_fixture.h"

namespace quarvelin::testing {
namespace {

using DesktopLimitsTest = CreatedWindowTest;

TEST_F(DesktopLimitsTest, OnTopGreyedNeverAppliedAndItsStoredValueSavedBack) {
  scripted.windows.keepsOnTop = false;
  scripted.windows.knowsPlaces = false;
  StoreSettings("On Top=1\nTop=5\nLeft=7\n");
  TForm1& f = Create();

  EXPECT_FALSE(f.CheckBox1->isEnabled());
  EXPECT_FALSE(f.CheckBox1->Checked());
  EXPECT_FALSE(f.AlwaysOnTop1->isEnabled());
  EXPECT_FALSE(f.StayOnTop());
  EXPECT_EQ(f.Caption(), QStringLiteral("Quarvelin XP 2.32"));
  EXPECT_NE(QPoint(f.Left(), f.Top()), QPoint(7, 5));

  f.Save_ButtonClick(f.Save_Button);
  const std::string& saved = scripted.files.files[kIniPath];
  EXPECT_NE(saved.find("\nOn Top=1\nTop=5\nLeft=7\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace quarvelin::testing
