// The main window's layout through its real window: the frame the window reports, resizing by
// the user, and the model and language switches reaching the widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QToolButton>
#include <QWidget>
#include <cstdlib>

#include "main_window/layout/screen_layout.h"
#include "main_window_qt.h"
#include "platform/qt/qt_binding.h"
#include "window_state/settings_globals.h"

namespace {

TEST_F(Main_Window_Qt, MenuBarCountsInTheFullViewsMinimum) {
  ASSERT_GT(f->Height() - f->Client_Height(), 0);  // the menu bar
  window->resize(200, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(f->Client_Width(), f->Design_Client_Width);
  EXPECT_EQ(f->Client_Height(), f->Design_Client_Height);
  // So the V/div blocks keep their design places below the time/div grid.
  EXPECT_EQ(f->SpeedButton_2V_A1.Top(), f->Design_A1_Buttons_Top);
}

TEST_F(Main_Window_Qt, UserResizeRecomputesThePlot) {
  window->resize(1100, 760);
  QCoreApplication::processEvents();
  const QWidget* plot = qtb::Widget_Of(f->Image_M);
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->width(), f->Image_M.Width());
  EXPECT_EQ(f->Back_Buffer.Width(), plot->width());
  EXPECT_EQ(f->Back_Buffer.Height(), plot->height());
  EXPECT_EQ(Plot_Width, (plot->width() - 72) / 20 * 20);
  EXPECT_EQ(Font_Large, 1);
  EXPECT_GT(f->SpeedButton_2V_A2.Top(), f->Design_A2_Buttons_Top);
}

TEST_F(Main_Window_Qt, ModelAndLanguageReachTheWidgets) {
  f->Menu_Mk1.User_Click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(qtb::Widget_Of(f->Panel_Gen_Ctrl)->isVisible());
  EXPECT_FALSE(qtb::Widget_Of(f->SpeedButton_2V_A2)->isVisible());
  f->Menu_Russian.User_Click();
  QCoreApplication::processEvents();
  EXPECT_EQ(static_cast<QToolButton*>(qtb::Widget_Of(f->SpeedButton_Run))->text(), "Пуск");
  EXPECT_EQ(window->findChild<QAction*>("Menu_CH_A2")->text().split('\t').first(),
            "Канал A2 (генератор)");
}

}  // namespace
