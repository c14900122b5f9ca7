#include "files/vcd_export.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

// Identifier codes are printable characters from '!' on: one each for at most 16 signals.
std::string Code_Of(size_t k) { return std::string(1, static_cast<char>('!' + k)); }

std::string Real_Text(double v) {
  char text[32];
  // The precision the samples have (the session file's floats): the shortest text of the float.
  const auto end = std::to_chars(text, text + sizeof text, static_cast<float>(v)).ptr;
  return std::string(text, end);
}

struct Var {
  const Export_Signal* signal;
  std::string code;
  bool analog;
};

std::string Header(const Export_Origin& origin, const Vcd_Timescale& scale, const std::vector<Var>& vars) {
  std::string h = "$date\n  " + origin.date + "\n$end\n";
  h += "$version\n  " + origin.program + "\n$end\n";
  h += "$comment\n  " + origin.model + "\n$end\n";
  h += "$timescale " + scale.text + " $end\n";
  h += "$scope module korvix $end\n";
  for (const Var& v : vars)
    h += v.analog ? "$var real 64 " + v.code + " " + v.signal->name + " $end\n"
                  : "$var wire 1 " + v.code + " " + v.signal->name + " $end\n";
  h += "$upscope $end\n$enddefinitions $end\n";
  return h;
}

}  // namespace

Vcd_Timescale Vcd_Timescale_For(int64_t period_ps) {
  static constexpr const char* Units[] = {"ps", "ns", "us", "ms", "s"};
  static constexpr const char* Multipliers[] = {"1", "10", "100"};
  int power = 0;  // of ten, in ps
  int64_t unit = 1;
  while (power < 14 && period_ps > 0 && period_ps % (unit * 10) == 0) {
    unit *= 10;
    ++power;
  }
  return {std::string(Multipliers[power % 3]) + " " + Units[power / 3], unit};
}

std::string Encode_Vcd(const Frame_Record& r, const Trace_Set& traces, const Export_Signals& s,
                       const Export_Origin& origin) {
  std::vector<Var> vars;
  for (const Export_Signal& sig : s.logic) vars.push_back({&sig, Code_Of(vars.size()), false});
  for (const Export_Signal& sig : s.analog) vars.push_back({&sig, Code_Of(vars.size()), true});
  const Vcd_Timescale scale = Vcd_Timescale_For(s.period_ps);
  const int64_t step = s.period_ps / scale.unit_ps;

  std::string out = Header(origin, scale, vars);
  out.reserve(out.size() + static_cast<size_t>(s.count) * (4 + 6 * vars.size()));
  std::vector<std::string> last(vars.size());
  std::string changes, value;
  for (int32_t i = 0; i < s.count; ++i) {
    changes.clear();
    for (size_t k = 0; k < vars.size(); ++k) {
      const Var& v = vars[k];
      value.clear();
      if (v.analog) {
        const double volts = Signal_Volts(r, traces, s, *v.signal, i);
        if (std::isnan(volts)) continue;
        value.append("r").append(Real_Text(volts)).append(" ");
      } else {
        value.append(Signal_High(traces, *v.signal, i) ? "1" : "0");
      }
      if (value == last[k]) continue;
      last[k] = value;
      changes.append(value).append(v.code).append("\n");
    }
    if (i == 0) {
      out.append("#0\n$dumpvars\n").append(changes).append("$end\n");
    } else if (!changes.empty()) {
      out.append("#").append(std::to_string(i * step)).append("\n").append(changes);
    }
  }
  out.append("#").append(std::to_string(s.count * step)).append("\n");
  return out;
}
