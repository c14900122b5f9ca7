// A form closed from code goes through its window's close: the close query, then the close
// handler, and the window goes away.
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/ctl/controls.h"
#include "platform/qt/qt_binding.h"
#include "qt_app.h"

TEST(QtFormClose, CloseFromCodeTakesTheWindowsClosePath) {
  Test_App();
  ctl::Form form("Form_Close_Test");
  ctl::Main_Menu menu("menu");
  form.Menu = &menu;
  bool allow = false;
  int closes = 0;
  form.On_Close_Query = [&](bool& can_close) { can_close = allow; };
  form.On_Close = [&] { ++closes; };
  QWidget* window = qtb::Window_Of(form);
  window->show();

  form.Close();
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(window->isVisible()) << "refused by the close query";
  allow = true;
  form.Close();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(window->isVisible());
}
