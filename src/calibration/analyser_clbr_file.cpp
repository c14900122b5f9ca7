#include "calibration/analyser_clbr_file.h"

#include <bit>
#include <cmath>

#include "platform/safe_file.h"
#include "platform/ui_services.h"
#include "window_state/settings_globals.h"

namespace {

std::string Tr(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

uint32_t Get_U32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

double Get_Double(const unsigned char* p) {
  const uint64_t bits = uint64_t{Get_U32(p)} | uint64_t{Get_U32(p + 4)} << 32;
  return std::bit_cast<double>(bits);
}

void Put_U32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

void Put_Double(std::string& out, double d) {
  const auto bits = std::bit_cast<uint64_t>(d);
  Put_U32(out, static_cast<uint32_t>(bits));
  Put_U32(out, static_cast<uint32_t>(bits >> 32));
}

// The generator values a calibration brings along become settings when it is taken into use:
// each must be one that its setting can hold.
bool Generator_Words_Valid(const Clbr_File_Header& h) {
  const auto word = [&](int i) { return static_cast<int32_t>(h.Word[i]); };
  if (word(5) == 0) return true;  // none stored
  return word(5) >= 1 && word(5) <= 15 && word(4) >= 0 && word(4) <= 2 && word(3) >= 0 && word(3) <= 4095;
}

}  // namespace

Clbr_File_Fault Parse_Clbr_File(std::string_view bytes, int arrays, Clbr_File_Contents& out) {
  if (bytes.size() <= Clbr_Header_Bytes) return Clbr_File_Fault::Too_Short;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  Clbr_File_Header h;
  for (int i = 0; i < Clbr_File_Header::Words; ++i) h.Word[i] = Get_U32(p + 4 * i);
  const auto points = static_cast<int32_t>(h.Word[0]);
  if (points < 1 || points > Clbr_Points_Max) return Clbr_File_Fault::Bad_Points;
  if (h.Word[2] == 0) return Clbr_File_Fault::Zero_Span;
  if (bytes.size() != Clbr_File_Size(points, arrays)) return Clbr_File_Fault::Wrong_Size;
  if (static_cast<int32_t>(h.Word[1]) < 0) return Clbr_File_Fault::Negative_Start;
  if (!Generator_Words_Valid(h)) return Clbr_File_Fault::Bad_Generator;

  std::vector<std::vector<Complex>> data(static_cast<size_t>(arrays));
  const unsigned char* e = p + Clbr_Header_Bytes;
  for (auto& array : data) {
    array.resize(static_cast<size_t>(points));
    for (Complex& c : array) {
      c = {Get_Double(e), Get_Double(e + 8)};
      if (!std::isfinite(c.re) || !std::isfinite(c.im)) return Clbr_File_Fault::Not_A_Number;
      e += Clbr_Element_Bytes;
    }
  }
  out.header = h;
  out.arrays = std::move(data);
  return Clbr_File_Fault::None;
}

std::string Clbr_File_Bytes(const Clbr_File_Header& header, std::span<const std::span<const Complex>> arrays) {
  const auto points = static_cast<size_t>(header.Word[0]);
  std::string out;
  out.reserve(Clbr_Header_Bytes + Clbr_Element_Bytes * points * arrays.size());
  for (uint32_t w : header.Word) Put_U32(out, w);
  for (std::span<const Complex> array : arrays)
    for (size_t i = 0; i < points && i < array.size(); ++i) {
      Put_Double(out, array[i].re);
      Put_Double(out, array[i].im);
    }
  return out;
}

std::string Clbr_Fault_Text(Clbr_File_Fault fault) {
  switch (fault) {
    case Clbr_File_Fault::None: return "";
    case Clbr_File_Fault::Too_Short: return Tr("The file is too short.", "Файл слишком короткий.");
    case Clbr_File_Fault::Bad_Points:
      return Tr("The number of points is not 1 to 10000.", "Число точек не в пределах 1..10000.");
    case Clbr_File_Fault::Zero_Span: return Tr("The frequency span is 0.", "Полоса частот равна 0.");
    case Clbr_File_Fault::Wrong_Size:
      return Tr("The file size does not match its number of points.",
                "Размер файла не соответствует числу точек.");
    case Clbr_File_Fault::Negative_Start:
      return Tr("The start frequency is negative.", "Начальная частота отрицательна.");
    case Clbr_File_Fault::Bad_Generator:
      return Tr("The generator settings in the file are out of range.",
                "Настройки генератора в файле вне допустимых пределов.");
    case Clbr_File_Fault::Not_A_Number:
      return Tr("The file holds values that are not numbers.", "Файл содержит нечисловые значения.");
  }
  return "";
}

int Read_Clbr_File(const std::string& name, int arrays, const std::string& caption, Clbr_File_Contents& out) {
  std::string bytes, reason;
  const Read_Status status = Read_Whole_File(name, bytes, Clbr_File_Size(Clbr_Points_Max, arrays), &reason);
  if (status == Read_Status::Absent || status == Read_Status::Failed) {
    ui::Ui().Message_Box(caption, Read_Failure_Text(name, status, reason), ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return 1;
  }
  const Clbr_File_Fault fault =
      status == Read_Status::Too_Large ? Clbr_File_Fault::Wrong_Size : Parse_Clbr_File(bytes, arrays, out);
  if (fault == Clbr_File_Fault::None) return 0;
  ui::Ui().Message_Box(caption,
                       name + Tr("\r\nWrong file format.", "\r\nНеверный формат файла.") + "\r\n" +
                           Clbr_Fault_Text(fault),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION);
  return 2;
}
