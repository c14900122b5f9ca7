#include "main_window/dialogs/decoders.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>

#include "acquisition/rs232.h"
#include "acquisition/services.h"
#include "platform/numbers.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

TForm_S_Decoders* Form_S_Decoders = nullptr;

namespace {

constexpr int32_t Window_Color = 0xFFFFFF;
constexpr int32_t Invalid_Color = 0xFF00FF;

bool Ru() { return Lang_Russian != 0; }

void Redraw() {
  if (MFrm) Redraw_Request(*MFrm);
}

// The four line selectors with their globals and inversion boxes.
struct Line_Row {
  ctl::Combo_Box TForm_S_Decoders::*combo;
  int32_t* source;
  ctl::Check_Box TForm_S_Decoders::*inv;
  int32_t* inverted;
};
const Line_Row Line_Rows[] = {
    {&TForm_S_Decoders::ComboBox_RXD, &Dec_RXD, &TForm_S_Decoders::CheckBox_RXD_Inv, &Dec_RXD_Inv},
    {&TForm_S_Decoders::ComboBox_TXD, &Dec_TXD, &TForm_S_Decoders::CheckBox_TXD_Inv, &Dec_TXD_Inv},
    {&TForm_S_Decoders::ComboBox_CLK, &Dec_CLK, &TForm_S_Decoders::CheckBox_CLK_Inv, &Dec_CLK_Inv},
    {&TForm_S_Decoders::ComboBox_CS, &Dec_CS, &TForm_S_Decoders::CheckBox_CS_Inv, &Dec_CS_Inv},
};

// A numeric edit: a decimal integer within its range is stored and applied; anything else
// turns the edit magenta and keeps the old value.
void Number_Changed(ctl::Edit& edit, int32_t& value, int64_t lo, int64_t hi) {
  int64_t v = 0;
  if (Text_To_Int(edit.Text(), v) && v >= lo && v <= hi) {
    value = static_cast<int32_t>(v);
    edit.Set_Color(Window_Color);
    Redraw();
  } else {
    edit.Set_Color(Invalid_Color);
  }
}

std::string Hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

std::string Pad(const std::string& s, int width) {
  return s.size() >= static_cast<size_t>(width) ? s : std::string(width - s.size(), ' ') + s;
}

// One line's words: a header, an empty line and the data lines.
void List_Line(std::vector<std::string>& out, const char* name, std::span<const Decoded_Byte> words) {
  const int d = Dec_Data_Bits;
  int per_line = 32, width = 1;
  if (Dec_Display == 0) {
    per_line = d <= 8 ? 16 : d <= 16 ? 8 : 4;
    width = d <= 8 ? 2 : d <= 16 ? 4 : 8;
  } else if (Dec_Display == 1) {
    per_line = d <= 8 ? 8 : d <= 16 ? 4 : 2;
    width = d <= 8 ? 4 : d <= 16 ? 6 : 11;
  }
  const auto errors = std::count_if(words.begin(), words.end(), [](const Decoded_Byte& w) {
    return (w.Flags & (Decoded_Parity_Error | Decoded_Framing_Error)) != 0;
  });
  out.push_back(std::string(name) + (Ru() ? " (Данных - " : " (Data - ") + std::to_string(words.size()) +
                (Ru() ? ", ошибок - " : ", errors - ") + std::to_string(errors) + ")");
  out.emplace_back();
  for (size_t first = 0; first < words.size(); first += static_cast<size_t>(per_line)) {
    std::string line = Hex(static_cast<uint32_t>(first), 3) + ":  ";
    const size_t last = std::min(words.size(), first + static_cast<size_t>(per_line));
    for (size_t i = first; i < last; ++i) {
      const uint32_t v = words[i].Value;
      std::string word;
      if (Dec_Display == 0) word = Hex(v, width);
      else if (Dec_Display == 1) word = std::to_string(v);
      else word = static_cast<int8_t>(v & 0xFF) >= 32 ? std::string(1, static_cast<char>(v & 0xFF)) : "-";
      line += Pad(word, width);
      if (i + 1 < last && Dec_Display != 2) line += ",";
    }
    out.push_back(line);
  }
}

}  // namespace

TForm_S_Decoders::TForm_S_Decoders() : ctl::Form("Form_S_Decoders") {
  Set_Caption("Serial Decoders");
  Set_Client_Size(600, 420);
  auto place = [this](ctl::Control& c, int x, int y, int w, int h) { ctl::Place(c, *this, x, y, w, h); };
  struct Row {
    ctl::Label* label;
    const char* caption;
    ctl::Control* control;
    int width;
  };
  const Row rows[] = {
      {&Label_Decoder, "Decoder - ", &ComboBox_Decoder, 100},
      {&Label_Baud_Rate, "Baud Rate - ", &Edit_Baud_Rate, 100},
      {&Label_PRTY, "PRTY - ", &ComboBox_PRTY, 100},
      {&Label_Data_Bits, "Data Bits - ", &Edit_Data_Bits, 40},
      {&Label_Stop_Bits, "Stop Bits - ", &Edit_Stop_Bits, 40},
  };
  int y = 10;
  for (const Row& r : rows) {
    place(*r.label, 10, y + 3, 120, 16);
    r.label->Set_Caption(r.caption);
    place(*r.control, 134, y, r.width, 22);
    y += 30;
  }
  place(RadioGroup_MSB_First, 10, y, 224, 44);
  RadioGroup_MSB_First.Columns = 2;
  RadioGroup_MSB_First.Set_Items({"LSB First", "MSB First"});
  y += 54;
  ctl::Label* line_labels[] = {&Label_RXD, &Label_TXD, &Label_CLK, &Label_CS};
  const char* line_captions[] = {"RXD - ", "TXD - ", "CLK - ", "CS - "};
  for (size_t i = 0; i < std::size(Line_Rows); ++i) {
    place(*line_labels[i], 10, y + 3, 60, 16);
    line_labels[i]->Set_Caption(line_captions[i]);
    place(this->*Line_Rows[i].combo, 74, y, 90, 22);
    place(this->*Line_Rows[i].inv, 172, y + 2, 62, 18);
    (this->*Line_Rows[i].inv).Set_Caption("Inv");
    y += 30;
  }
  place(Label_Display, 10, y + 3, 150, 16);
  Label_Display.Set_Caption("Data Display Format - ");
  place(ComboBox_Display, 160, y, 74, 22);
  for (const char* s : {"None", "Even", "Odd", "Ignore"}) ComboBox_PRTY.Add(s);
  for (const char* s : {"HEX", "DECIMAL", "ASCII"}) ComboBox_Display.Add(s);

  place(Memo_Decoders, 250, 10, 340, 364);
  Memo_Decoders.Fixed_Pitch = true;
  place(Button_OK, 420, 386, 80, 25);
  place(Button_Cancel, 510, 386, 80, 25);
  ctl::Make_Dialog_Buttons(Button_OK, Button_Cancel);

  ComboBox_Decoder.On_Change = [this] {
    if (Loading) return;
    Dec_Type = std::max(0, ComboBox_Decoder.Item_Index());
    Decoders_Relabel(*this);
    Redraw();
  };
  Edit_Baud_Rate.On_Change = [this] {
    if (!Loading) Number_Changed(Edit_Baud_Rate, Dec_Baud_Rate, 2, 400000000);
  };
  Edit_Data_Bits.On_Change = [this] {
    if (!Loading) Number_Changed(Edit_Data_Bits, Dec_Data_Bits, 2, 32);
  };
  Edit_Stop_Bits.On_Change = [this] {
    if (!Loading) Number_Changed(Edit_Stop_Bits, Dec_Stop_Bits, 1, 2);
  };
  ComboBox_PRTY.On_Change = [this] {
    if (Loading) return;
    Dec_PRTY = std::max(0, ComboBox_PRTY.Item_Index());
    Redraw();
  };
  RadioGroup_MSB_First.On_Click = [this] {
    if (Loading) return;
    Dec_MSB_First = std::max(0, RadioGroup_MSB_First.Item_Index());
    Redraw();
  };
  for (const Line_Row& r : Line_Rows) {
    (this->*r.combo).On_Change = [this, r] {
      if (Loading) return;
      ctl::Combo_Box& c = this->*r.combo;
      // Without a second analog channel the A2 entry is a "-" that stands for A1.
      if (!Type_Bit01 && c.Item_Index() == 2) c.Set_Item_Index(1);
      *r.source = std::max(0, c.Item_Index());
      Redraw();
    };
    (this->*r.inv).On_Click = [this, r] {
      if (Loading) return;
      *r.inverted = (this->*r.inv).Checked() ? 1 : 0;
      Redraw();
    };
  }
  ComboBox_Display.On_Change = [this] {
    if (Loading) return;
    Dec_Display = std::max(0, ComboBox_Display.Item_Index());
    Redraw();
  };
  On_Show = [this] { FormShow(); };
}

void TForm_S_Decoders::FormShow() {
  Button_Cancel.Set_Focus();
  Loading = true;
  const bool ru = Ru();
  Set_Caption(ru ? "Декодер протоколов" : "Serial Decoders");
  Label_Decoder.Set_Caption(ru ? "Декодер -" : "Decoder -");
  Label_Display.Set_Caption(ru ? "Формат отображения -" : "Data Display Format -");
  Button_Cancel.Set_Caption(ru ? "Отмена" : "Cancel");
  ComboBox_Decoder.Clear();
  ComboBox_Decoder.Add(ru ? "Выкл." : "OFF");
  ComboBox_Decoder.Add("RS232");
  for (const Line_Row& r : Line_Rows) {
    ctl::Combo_Box& c = this->*r.combo;
    c.Clear();
    c.Add(r.combo == &TForm_S_Decoders::ComboBox_CS ? (ru ? "Активн." : "ACTIVE") : (ru ? "Выкл." : "OFF"));
    c.Add("A1");
    c.Add(Type_Bit01 ? "A2" : "-");
    for (const char* d : {"D1", "D2", "D3", "D4"}) c.Add(d);
    (this->*r.inv).Set_Caption(ru ? "Инв." : "Inv");
  }
  // Only the RS232 decoder is offered: its clock and chip-select rows stay hidden.
  for (ctl::Control* c : std::initializer_list<ctl::Control*>{&Label_CLK, &ComboBox_CLK, &CheckBox_CLK_Inv,
                                                              &Label_CS, &ComboBox_CS, &CheckBox_CS_Inv})
    c->Set_Visible(false);
  if (Dec_Type > 1) Dec_Type = 1;

  ComboBox_Decoder.Set_Item_Index(Dec_Type);
  for (ctl::Edit* e : {&Edit_Baud_Rate, &Edit_Data_Bits, &Edit_Stop_Bits}) e->Set_Color(Window_Color);
  Edit_Baud_Rate.Set_Text(std::to_string(Dec_Baud_Rate));
  Edit_Data_Bits.Set_Text(std::to_string(Dec_Data_Bits));
  Edit_Stop_Bits.Set_Text(std::to_string(Dec_Stop_Bits));
  ComboBox_PRTY.Set_Item_Index(Dec_PRTY);
  RadioGroup_MSB_First.Set_Item_Index(Dec_MSB_First);
  for (const Line_Row& r : Line_Rows) {
    (this->*r.combo).Set_Item_Index(*r.source);
    (this->*r.inv).Set_Checked(*r.inverted != 0);
  }
  ComboBox_Display.Set_Item_Index(Dec_Display);
  Loading = false;
  Decoders_Relabel(*this);
}

void Decoders_Relabel(TForm_S_Decoders& f) {
  const bool rs232 = Dec_Type == 1;
  for (ctl::Control* c : std::initializer_list<ctl::Control*>{&f.Label_Baud_Rate, &f.Edit_Baud_Rate, &f.Label_PRTY,
                                                              &f.ComboBox_PRTY, &f.Label_Stop_Bits, &f.Edit_Stop_Bits})
    c->Set_Enabled(rs232);
  f.Label_RXD.Set_Caption(rs232 ? "RXD -" : "");
  f.Label_TXD.Set_Caption(rs232 ? "TXD -" : "");
  f.Label_CLK.Set_Caption("");
  f.Label_CS.Set_Caption("");
  for (const Line_Row& r : Line_Rows) {
    const bool on = rs232 && (r.source == &Dec_RXD || r.source == &Dec_TXD);
    (f.*r.combo).Set_Enabled(on);
    (f.*r.inv).Set_Enabled(on);
  }
  if (!rs232) f.Memo_Decoders.Clear();
}

std::vector<std::string> Decoders_Listing() {
  std::vector<std::string> lines;
  const auto count = [](int32_t n) { return static_cast<size_t>(std::clamp<int32_t>(n, 0, Decoded_Max)); };
  if (Decoded_Rxd_Count > 0) {
    List_Line(lines, "RXD", std::span<const Decoded_Byte>(Decoded_Rxd.data(), count(Decoded_Rxd_Count)));
    lines.emplace_back();
  }
  if (Decoded_Txd_Count > 0)
    List_Line(lines, "TXD", std::span<const Decoded_Byte>(Decoded_Txd.data(), count(Decoded_Txd_Count)));
  return lines;
}

void Refresh_Decoder_Listing() {
  if (Form_S_Decoders) Decoders_Show_Data(*Form_S_Decoders);
}

void Decoders_Show_Data(TForm_S_Decoders& form) {
  if (Dec_Type != 1) return;
  std::vector<std::string> lines = Decoders_Listing();
  // Only a changed listing is written, so an unchanged one keeps its scroll position.
  if (lines != form.Memo_Decoders.Lines()) form.Memo_Decoders.Set_Lines(std::move(lines));
}
