// The remote control's command language on any bytes: the parser and a client's session over a
// table of commands of every kind (numbered nodes, optional nodes, numbers with units, choices,
// strings, answers as numbers and blocks, a command that waits, one that sets the operation
// complete bit) with the session's status registers over conditions that change call by call.
//
// It must neither crash nor hang, and the session must stay within its bounds whatever comes:
// the bytes whole or cut at any point give the same answers and the same errors; the error queue
// never holds more than its 16 entries; every error text is one printable line; nothing waits
// once the input has ended and every wait is over.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "remote/scpi_session.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "scpi: %s\n", what);
  std::abort();
}

int Polls_Left = 0;  // the waiting command's polls before it is over

Scpi_Reply Take_Number(const Scpi_Call& c) {
  if (c.params.size() != 1) return Scpi_Reply::Fail(Scpi_Missing_Parameter);
  Scpi_Error e;
  const std::optional<double> v = Number_In(c.params[0], c.suffixes.at(0) % 2 ? "V" : "S", e);
  if (!v) return Scpi_Reply::Fail(e.code, e.detail);
  return Scpi_Reply::Done();
}
Scpi_Reply Answer_Number(const Scpi_Call& c) {
  return Scpi_Reply::Answer(Scpi_Number(c.suffixes.empty() ? -1 : c.suffixes[0] * 0.25));
}
Scpi_Reply Take_Choice(const Scpi_Call& c) {
  int n = 0;
  for (const Scpi_Param& p : c.params) {
    Scpi_Error e;
    if (!Match_Choice(p, "CHANnel#", &n) && !Match_Choice(p, "AUTO") && !Boolean_Of(p, e))
      return Scpi_Reply::Fail(Scpi_Illegal_Parameter_Value, p.text);
  }
  return Scpi_Reply::Done();
}
Scpi_Reply Answer_Block(const Scpi_Call& c) {
  return Scpi_Reply::Answer(Scpi_Block(std::string(static_cast<size_t>(c.params.size() * 3000), '\n')));
}
Scpi_Reply Take_String(const Scpi_Call& c) {
  if (c.params.empty() || c.params[0].kind != Scpi_Param::Kind::String) return Scpi_Reply::Fail(Scpi_Data_Type_Error);
  return Scpi_Reply::Answer(Scpi_String(c.params[0].text));
}
Scpi_Reply Wait_A_While(const Scpi_Call&) {
  Polls_Left = 3;
  return Scpi_Reply::Wait([]() -> std::optional<Scpi_Reply> {
    if (Polls_Left-- > 0) return std::nullopt;
    return Scpi_Reply::Answer("1");
  });
}

Scpi_Reply Complete_A_While(const Scpi_Call&) {
  Polls_Left = 2;
  return Scpi_Reply::Wait([]() -> std::optional<Scpi_Reply> {
    if (Polls_Left-- > 0) return std::nullopt;
    Scpi_Reply r;
    r.operation_complete = true;
    return r;
  });
}

const Scpi_Command Commands[] = {
    {":CHANnel#:SCALe", Take_Number, Answer_Number},
    {":TRIGger[:A]:SOURce", Take_Choice, Answer_Number},
    {":WAVeform:DATA", nullptr, Answer_Block},
    {":MMEMory:STORe:DATA", Take_String, nullptr},
    {"*OPC", Complete_A_While, Wait_A_While},
};

// Conditions that change at every look: the same sequence however the bytes come.
Scpi_Conditions Conditions(unsigned& looks) {
  ++looks;
  return {static_cast<uint16_t>(looks * 8 & 0x38), static_cast<uint16_t>(looks & 1 ? 0x101 : 0)};
}

class Sink : public Scpi_Output {
 public:
  void Write(std::string_view b) override { text.append(b); }
  size_t Pending() const override { return 0; }
  std::string text;
};

struct Outcome {
  std::string answers;
  std::string errors;
};

// Feeds the bytes in pieces of `piece` (0: whole), then ends the input, polling any wait.
Outcome Run(std::string_view bytes, size_t piece) {
  Sink out;
  unsigned looks = 0;
  Scpi_Session s(Commands, out, [&looks] { return Conditions(looks); });
  std::string errors;
  const auto settle = [&] {
    for (int i = 0; i < 1000000 && s.Waiting(); ++i) s.Resume();
    Check(!s.Waiting(), "a wait that is over still holds the session");
    Check(s.Errors().size() <= Scpi_Session::Error_Queue_Size, "the error queue grew past its size");
  };
  if (piece == 0) piece = bytes.size() + 1;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    s.Receive(bytes.substr(at, piece));
    settle();
  }
  s.End_Of_Input();
  settle();
  Check(!s.Mid_Message(), "a line is left over after the end of the input");
  for (const Scpi_Error& e : s.Errors()) {
    for (const char c : e.detail)
      Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && c != '"', "an error text that is not one line");
    Check(e.detail.size() <= Scpi_Session::Max_Error_Detail + 3, "an error text too long");
    errors += std::to_string(e.code) + ":" + e.detail + "\n";
  }
  return {out.text, errors};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte says where to cut the rest into pieces.
  const size_t piece = data[0] % 17 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Outcome whole = Run(bytes, 0);
  const Outcome cut = Run(bytes, piece);
  Check(whole.answers == cut.answers, "the answers depend on how the bytes came");
  Check(whole.errors == cut.errors, "the errors depend on how the bytes came");
  for (const Scpi_Unit& u : Parse_Program_Message(bytes))
    if (u.error) Check(u.error.code <= -100 && u.error.code > -200, "a line's fault that is not a command error");
  return 0;
}
