// The text readouts in the margins above and below the plot: status lines, time and frequency,
// cursors, measurements, spectral peaks and the analyser markers.
//
// Draw_Screen_Text lays the texts out on a grid of rows and columns computed afresh from the
// plot geometry on every call, in a fixed order of blocks (later texts overwrite earlier ones
// at the same point):
//   1. the top line: spectrum header, else analyser header, else scope header;
//   2. Row_1: left-edge time or frequency, sampling information, frequency counter;
//   3. spectrum markers;  4. time cursors;  5. A1 measurements;
//   6. analyser marker readouts (Draw_Analyser_Marker_Readouts, analyser_readouts.cpp);
//   7. A1 cursor levels, spectral-peak line, A2 measurements, A2 cursor levels;
//   8. analyser sweep step, resolution bandwidth and calibration file.
// Conventions of every block: a value that cannot be shown is written as its label followed by
// "..." (never "nan" or "inf"); a cursor or marker readout is drawn whole in Color_Markers and
// its label drawn again in the colour of the trace it refers to.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class Canvas;
class Frame_Record;
class TMFrm;

// Every readout, on the back buffer's canvas, after the margins were filled.
void Draw_Screen_Text(TMFrm& form, Canvas& canvas);

// The text grid and the values several blocks share, computed from the plot geometry, the
// settings and the frame record on show.
struct Screen_Text_Layout {
  // Rows (y of the text cell's top): the line above the plot, then four lines under it.
  int Row_Top = 0, Row_1 = 0, Row_2 = 0, Row_3 = 0, Row_4 = 0;
  // Columns: Col_L the plot's left edge; Col[i] = Col_i at Text_Column_Divs[i] divisions.
  int Col_L = 0;
  std::array<int, 8> Col{};
  int Text_Height = 13;  // 15 large, 11 small, else 13 pixels

  bool Markers_On = false;   // View > Cursors or Double Cursors
  bool Spectrum_On = false;  // a valid spectrum of A1 or A2 is shown

  // The spectrum on show, on the painter's scale (Spectrum_Bin_Hz): the frequency of one bin,
  // and the range the plot covers at zoom 1 (FFT_Points / 2 bins); -1 unknown. The pixels one
  // bin takes at the zoom on show (Spectrum_Pixels_Per_Bin; 0 without a transform).
  double Bin_Hz = -1, Span_Hz = -1;
  double Bin_Pixels = 0;
  int Fft_Digits = 3;    // significant digits of spectrum marker frequencies
  double Sweep_Span_Hz = 0, Sweep_Start_Hz = 0;
  double Sweep_Rate = -1;  // sweep frequency per nanosecond of the record, -1 unknown
  int Left_Digits = 2, View_Digits = 2;  // significant digits of sweep frequencies
  double T_Left = 0;       // ns from the trigger to the plot's left edge
  double F_Left = 0;       // sweep frequency at the plot's left edge (Hz)
  double F_View_Left = 0;  // frequency of the first spectrum bin on show (Hz)
};

// Horizontal divisions from the plot's left edge of Col_0 .. Col_7.
inline constexpr std::array<float, 8> Text_Column_Divs{2.5f, 5.f, 7.5f, 1.25f, 3.75f, 6.25f, 2.25f, 5.75f};

Screen_Text_Layout Make_Screen_Text_Layout(TMFrm& form);

// Draws the readouts: "Tahoma" at the layout's height, opaque on Color_Border (each text erases
// the margin behind it). Lends the blocks one text buffer to build their texts in, kept from
// frame to frame (one per thread) so that a redraw allocates nothing for it.
class Screen_Text_Writer {
 public:
  Screen_Text_Writer(Canvas& canvas, const Screen_Text_Layout& layout);

  // One text at (x, y) in a colour.
  void Text(int x, int y, int32_t color, std::string_view text);
  // A cursor or marker readout: the whole text in Color_Markers, then `label` (its beginning)
  // again at the same point in label_color.
  void Readout(int x, int y, std::string_view text, std::string_view label, int32_t label_color);

  // The shared text buffer, emptied.
  std::string& Start() {
    buffer_.clear();
    return buffer_;
  }

 private:
  Canvas& canvas_;
  std::string& buffer_;
};

// ---- Text pieces every block uses ------------------------------------------------------------
// Appends Format_Value_Unit(value, unit, resolution) (not compact), or "..." when the value is
// not a finite number or too large to be shown (1e15 base units and more).
void Append_Value(std::string& s, double value, int32_t unit, int32_t resolution);
// Appends the value fixed with `decimals` decimals, or "..." as above.
void Append_Fixed(std::string& s, double value, int decimals);
// Appends a whole number as plain decimal text.
void Append_Int(std::string& s, int64_t value);
// The sample counts of a frame: "2x<count> PD", "<count> HR<gap>2^<n>" or "<count>", then
// " (<digital count>)" when it differs, then "  ETS" or "  sin(x)/x".
void Append_Sample_Counts(std::string& s, const Frame_Record& r, const char* hr_gap);
// The file name of a path, without its folder.
std::string_view File_Name_Part(const std::string& path);

// The analyser marker readouts of the network and antenna analysers (block 6): drawn when
// Markers_On and NA_AA_Mode hold and no spectrum is shown, on Row_2 and Row_3.
void Draw_Analyser_Marker_Readouts(TMFrm& form, Screen_Text_Writer& writer, const Screen_Text_Layout& layout);
