// The redraw the worker runs on the GUI thread: what it clears, counts and writes out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "acquisition/frame_record.h"
#include "acquisition/sc_thread.h"
#include "files/recorder.h"
#include "main_window/start/korvix.h"
#include "support/program_state.h"

namespace {

class Sync_Update : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    Create_All_Forms();
    // The new window asks for a clear of both sets; each test raises its own requests.
    for (auto* f : {&Redraw_Req, &Overlay_Req, &Clear_Live_Data, &Clear_BG_Data, &Drawn_Frame_Tick})
      *f = 0;
  }
  void TearDown() override {
    Rec_Active = 0;
    Rec_Count = 0;
    if (Rec_File) std::fclose(Rec_File);
    Rec_File = nullptr;
    Rec_Samples = 0;
    Destroy_All_Forms();
  }
};

}  // namespace

TEST_F(Sync_Update, BothRequestsMeanOneFullRedraw) {
  Redraw_Req = 1;
  Overlay_Req = 1;
  Drawn_Frame_Tick = 1;
  Sync_Gui_Update();
  EXPECT_EQ(Redraw_Count.load(), 1u);
  EXPECT_EQ(Frames_Drawn.load(), 1u);
  EXPECT_EQ(Redraw_Req.load() | Overlay_Req.load() | Drawn_Frame_Tick.load(), 0);
  Overlay_Req = 1;  // an overlay alone is not a redraw
  Sync_Gui_Update();
  EXPECT_EQ(Redraw_Count.load(), 1u);
  EXPECT_EQ(Overlay_Req.load(), 0);
}

TEST_F(Sync_Update, ClearsTheLiveAndTheBackgroundSetOnRequest) {
  Acq_Frame_Info.Set_Acq_Frame_Points(5000);
  Trace_Buffers.Min(Channel::A1)[7] = 123;
  BG_Trace_Buffers.Max(Channel::D4)[0] = 256;
  Analyser_Re[3] = 1.5;
  Clear_Live_Data = 1;
  Sync_Gui_Update();
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Points(), 0);
  EXPECT_EQ(Trace_Buffers.Min(Channel::A1)[7], No_Sample);
  EXPECT_EQ(Analyser_Re[3], No_Point);
  EXPECT_EQ(BG_Trace_Buffers.Max(Channel::D4)[0], 256);  // the background waits for its own
  Clear_BG_Data = 1;
  Sync_Gui_Update();
  EXPECT_EQ(BG_Trace_Buffers.Max(Channel::D4)[0], No_Sample);
  EXPECT_EQ(Clear_Live_Data.load() | Clear_BG_Data.load(), 0);
}

TEST_F(Sync_Update, TheRedrawWritesTheRecorderStagingAndEmptiesIt) {
  Rec_File = std::tmpfile();
  ASSERT_NE(Rec_File, nullptr);
  Rec_Active = 1;
  Redraw_Req = 1;  // nothing waiting: nothing written
  Sync_Gui_Update();
  ASSERT_NE(Rec_File, nullptr) << "the recording goes on";
  EXPECT_EQ(std::ftell(Rec_File), 0);
  EXPECT_EQ(Rec_Count.load(), 0);

  for (int i = 0; i < 3; ++i) Rec_Buffer[i] = static_cast<int16_t>(-i);
  Rec_Count = 3;
  Redraw_Req = 1;
  Sync_Gui_Update();
  EXPECT_EQ(std::ftell(Rec_File), 6);
  EXPECT_EQ(Rec_Samples, 3);
  EXPECT_EQ(Rec_Count.load(), 0);

  Rec_Active = 0;  // staged samples of a stopped recording are dropped
  Rec_Count = 2;
  Redraw_Req = 1;
  Sync_Gui_Update();
  EXPECT_EQ(std::ftell(Rec_File), 6);
  EXPECT_EQ(Rec_Count.load(), 0);
}

namespace {

// What the redraw hooks were asked, in order, with the counters as each call saw them.
std::vector<std::string> Calls;
void Note(const char* what) {
  Calls.push_back(std::string(what) + " " + std::to_string(Redraw_Count.load()));
}

}  // namespace

TEST_F(Sync_Update, TheRedrawRunsFrameOverlayLabelsThenTheRecorderWriteAndAnOverlayAlone) {
  Install_Gui_Update_Hooks({[](TMFrm&) { Note("frame"); }, [](TMFrm&) { Note("overlay"); },
                            [](TMFrm&) { Note("labels"); }, [] { Note("write"); }});
  Redraw_Req = 1;
  Overlay_Req = 1;  // folded into the full redraw
  Sync_Gui_Update();
  Overlay_Req = 1;
  Sync_Gui_Update();
  Sync_Gui_Update();  // nothing asked
  Connect_Subsystems();
  EXPECT_EQ(Calls, (std::vector<std::string>{"frame 0", "overlay 0", "labels 0", "write 1",
                                             "overlay 1"}));
}
