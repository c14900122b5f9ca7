// The persistence fade: its table, the steps a pixel takes, and the run of steps after each new
// frame that Timer2 drives.
#include <gtest/gtest.h>

#include "painter_fixture.h"
#include "window_state/colors.h"

namespace {

uint32_t Pixel(int32_t color, uint32_t code) { return Swap_RB(static_cast<uint32_t>(color)) | (code << 24); }

TEST(Fade_Table, EveryTopByteHasAnEntry) {
  Saved_Plot_Geometry saved;
  Fade_Table_Type table;
  Build_Fade_Table(table);
  for (int code = 0; code < 256; ++code) {
    const int c = code / 16, i = code % 16;
    if (c < Channel_Count && i < Fade_Steps) {
      const int32_t faded = Blend_Color(Screen_Colors[c], Color_Background, 1 + 0.05 * (i * i + 1));
      EXPECT_EQ(table[code], Pixel(faded, code + 1)) << code;
    } else {  // the end of a channel's steps, and codes no fade gives: transparent
      EXPECT_EQ(table[code], Fade_Key) << code;
    }
  }
}

class Fade_Test : public Painter_Test {
 protected:
  Bitmap bmp{Bitmap_Kind::Fade_Codes};
  void SetUp() override {
    Painter_Test::SetUp();
    f->Menu_Persistence.Set_Checked(true);
    bmp.Brush_Color = static_cast<int32_t>(Fade_Key);
    bmp.Set_Size(4, 1);
  }
  void Step() {
    Fade_Step = 1;
    Persistence_Fade(*f, bmp);
  }
  uint32_t At(int x) { return bmp.Row(0)[x]; }
};

TEST_F(Fade_Test, AFreshPixelFadesInFifteenStepsAndThenTurnsTransparent) {
  Fade_Table_Type table;
  Build_Fade_Table(table);
  bmp.Row(0)[1] = Pixel(Color_CH_A1, 0);
  bmp.Row(0)[2] = Pixel(Color_CH_A2, 0);
  bmp.Row(0)[3] = Pixel(Color_CH_D4, 0);
  for (int step = 0; step < Fade_Steps; ++step) {
    Step();
    EXPECT_EQ(At(0), Fade_Key);  // the key colour is never touched
    EXPECT_EQ(At(1), table[step]) << step;            // A1's fresh pixels keep code 0
    EXPECT_EQ(At(2), table[16 + step]) << step;
    EXPECT_EQ(At(3), table[16 * 5 + step]) << step;
  }
  Step();
  for (int x = 0; x < 4; ++x) EXPECT_EQ(At(x), Fade_Key) << x;
}

TEST_F(Fade_Test, ChannelsOfOneColourFadeAsTheLaterAndOldPixelsFollowNewColours) {
  Color_CH_D2 = Color_CH_D1;
  bmp.Row(0)[0] = Pixel(Color_CH_D1, 0);
  Step();
  Fade_Table_Type table;
  Build_Fade_Table(table);
  EXPECT_EQ(At(0), table[16 * 3]);  // D2's code

  // A colour changed while a pixel fades: it goes on with its code in the new colour.
  Color_CH_D2 = 0x123456;
  Step();
  Build_Fade_Table(table);
  EXPECT_EQ(At(0), table[16 * 3 + 1]);
}

TEST_F(Fade_Test, EveryNewFrameRunsSeventeenStepsDrivenByTheTimer) {
  f->Timer2.Set_Timer_Enabled(true);
  Fade_Done = 1;
  f->Timer2.Fire();  // at rest: the timer asks for nothing
  EXPECT_EQ(Fade_Step, 0);
  EXPECT_EQ(Redraw_Req.load(), 0);

  Fade_Restart = 1;  // a new frame
  Persistence_Fade(*f, bmp);
  EXPECT_EQ(Fade_Done, 0);
  EXPECT_EQ(Fade_Restart.load(), 0);
  int steps = 0;
  while (!Fade_Done && steps < 100) {
    Redraw_Req = 0;
    f->Timer2.Fire();
    EXPECT_EQ(Fade_Step, 1);
    EXPECT_EQ(Redraw_Req.load(), 1);
    Persistence_Fade(*f, bmp);
    ++steps;
  }
  // 17 steps count down, the next one finds nothing left and ends the run (it still fades).
  EXPECT_EQ(steps, Fade_Run_Steps + 1);
  Redraw_Req = 0;
  f->Timer2.Fire();
  EXPECT_EQ(Redraw_Req.load(), 0);
}

TEST_F(Fade_Test, ASpectrumOrPersistenceOffDoesNotRestartTheFade) {
  Acq_Frame_Info.Set_FFT_Status_A2(1);
  Fade_Restart = 1;
  Persistence_Fade(*f, bmp);
  EXPECT_EQ(Fade_Done, 1);
  EXPECT_EQ(Fade_Restart.load(), 1);  // kept for the frame that can use it

  Acq_Frame_Info.Set_FFT_Status_A2(0);
  f->Menu_Persistence.Set_Checked(false);
  Persistence_Fade(*f, bmp);
  EXPECT_EQ(Fade_Done, 1);
  f->Menu_Persistence.Set_Checked(true);
  Persistence_Fade(*f, bmp);
  EXPECT_EQ(Fade_Done, 0);
}

}  // namespace
