// Closing a form from code (File > Exit) takes the same path as its close box.
#include <gtest/gtest.h>

#include "platform/ctl/controls.h"

TEST(FormClose, WithoutViewTheModelAsksAndCloses) {
  ctl::Form form("Form_Test");
  bool allow = false;
  int closes = 0;
  form.On_Close_Query = [&](bool& can_close) { can_close = allow; };
  form.On_Close = [&] { ++closes; };
  form.Close();
  EXPECT_EQ(closes, 0) << "refused by the close query";
  allow = true;
  form.Close();
  EXPECT_EQ(closes, 1);

  int requests = 0;
  form.Close_Request = [&] { ++requests; };  // a view takes its own close path
  form.Close();
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(closes, 1);
}

TEST(FormClose, AModalFormEndsOnlyWhenItsCloseQueryAllows) {
  ctl::Form form("Form_Test");
  bool allow = false;
  int queries = 0;
  form.On_Close_Query = [&](bool& can_close) {
    ++queries;
    can_close = allow;
  };
  form.Set_Modal_Result(ctl::mrCancel);  // not shown modally: no question
  EXPECT_EQ(queries, 0);
  form.Set_Modal_Result(ctl::mrNone);
  form.Set_Showing_Modal(true);
  form.Set_Modal_Result(ctl::mrCancel);
  EXPECT_EQ(form.Modal_Result(), ctl::mrNone) << "refused: the form stays open";
  allow = true;
  form.Set_Modal_Result(ctl::mrOk);
  EXPECT_EQ(form.Modal_Result(), ctl::mrOk);
  EXPECT_EQ(queries, 2);
}
