#include "display/persistence.h"

#include "acquisition/frame_record.h"
#include "acquisition/sc_thread.h"
#include "platform/canvas/bitmap.h"
#include "window_state/colors.h"
#include "window_state/mfrm.h"

uint8_t Fade_Step, Fade_Done;
int32_t Fade_Countdown;

namespace {

constexpr int Fade_Channels = 6;

int32_t Channel_Color(int c) { return Screen_Colors[Color_Index::CH_A1 + c]; }

}  // namespace

void Build_Fade_Table(Fade_Table_Type& table) {
  table.fill(Fade_Key);
  for (int c = 0; c < Fade_Channels; ++c)
    for (int i = 0; i < Fade_Steps; ++i) {
      const int32_t faded = Blend_Color(Channel_Color(c), Color_Background, 1 + 0.05 * (i * i + 1));
      const uint32_t code = static_cast<uint32_t>(16 * c + i + 1);
      table[16 * c + i] = Swap_RB(static_cast<uint32_t>(faded)) | (code << 24);
    }
}

void Persistence_Fade(TMFrm& form, Bitmap& persistence) {
  if (Fade_Restart && form.Menu_Persistence.Checked() && Acq_Frame_Info.FFT_Status_A1() != 1 &&
      Acq_Frame_Info.FFT_Status_A2() != 1) {
    Fade_Done = 0;
    Fade_Countdown = Fade_Run_Steps;
    Fade_Restart = 0;
  }
  if (!Fade_Step) return;
  Fade_Step = 0;
  if (Fade_Countdown != 0) --Fade_Countdown;
  else Fade_Done = 1;

  Fade_Table_Type table;
  Build_Fade_Table(table);
  // Fresh pixels of A2 and D1..D4 get their channel's code 0x10 .. 0x50 (a colour shared by
  // two channels goes to the later one); A1's keep code 0.
  uint32_t fresh[Fade_Channels];
  for (int c = 0; c < Fade_Channels; ++c) fresh[c] = Swap_RB(static_cast<uint32_t>(Channel_Color(c))) & 0xFFFFFFu;

  auto step = [&](uint32_t& pixel) {
    const uint32_t rgb = pixel & 0xFFFFFFu;
    if (rgb == Fade_Key) return;
    uint32_t code = pixel >> 24;
    for (int c = 1; c < Fade_Channels; ++c)
      if (rgb == fresh[c]) code = static_cast<uint32_t>(16 * c);
    pixel = table[code];
  };
  // Most of the bitmap is transparent: blocks of key pixels are passed over in one test.
  constexpr int Block = 16;
  const int w = persistence.Width();
  for (int y = 0; y < persistence.Height(); ++y) {
    uint32_t* row = persistence.Row(y);
    int x = 0;
    for (; x + Block <= w; x += Block) {
      uint32_t differs = 0;
      for (int j = 0; j < Block; ++j) differs |= (row[x + j] ^ Fade_Key) & 0xFFFFFFu;
      if (differs == 0) continue;
      for (int j = 0; j < Block; ++j) step(row[x + j]);
    }
    for (; x < w; ++x) step(row[x]);
  }
}

void Timer2Timer(TMFrm&) {
  if (Fade_Done) return;
  Fade_Step = 1;
  Redraw_Req = 1;
}

void Attach_Fade_Timer(TMFrm& form) {
  form.Timer2.On_Timer = [&form] { Timer2Timer(form); };
}
