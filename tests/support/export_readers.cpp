#include "support/export_readers.h"

#include <sys/wait.h>
#include <zip.h>

#include <cstdio>
#include <sstream>

Tool_Output Run_Tool(const std::string& command) {
  Tool_Output out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.text.append(buf, n);
  const int status = pclose(p);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::vector<uint32_t> Sigrok_Uart_Words(const std::string& path, bool vcd, const char* line, int baud) {
  const Tool_Output o = Run_Tool("sigrok-cli -i '" + path + "'" + (vcd ? " -I vcd" : "") + " -P uart:rx=" + line +
                                 ":baudrate=" + std::to_string(baud) + " -A uart=rx-data");
  std::vector<uint32_t> words;
  std::istringstream in(o.text);
  for (std::string l; std::getline(in, l);) {
    const size_t colon = l.find(": ");
    if (l.rfind("uart-1", 0) == 0 && colon != std::string::npos)
      words.push_back(static_cast<uint32_t>(std::stoul(l.substr(colon + 2), nullptr, 16)));
  }
  return words;
}

std::vector<double> Sigrok_Analog(const std::string& path, const char* channel) {
  const Tool_Output o = Run_Tool("sigrok-cli -i '" + path + "' -C " + channel + " -O csv");
  std::vector<double> values;
  std::istringstream in(o.text);
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == ';' || !(l[0] == '-' || (l[0] >= '0' && l[0] <= '9') || l[0] == 'n')) continue;
    values.push_back(std::stod(l));
  }
  return values;
}

std::map<std::string, std::string> Zip_Members(const std::string& bytes) {
  std::map<std::string, std::string> members;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* zip = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  if (!zip) {
    if (src) zip_source_free(src);
    zip_error_fini(&error);
    return members;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t st;
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
    std::string data(static_cast<size_t>(st.size), '\0');
    zip_file_t* f = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    if (!f) continue;
    const zip_int64_t n = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    if (n == static_cast<zip_int64_t>(st.size)) members[st.name] = data;
  }
  zip_close(zip);
  zip_error_fini(&error);
  return members;
}

std::map<std::string, std::string> Metadata_Keys(const std::string& metadata) {
  std::map<std::string, std::string> keys;
  std::istringstream in(metadata);
  for (std::string l; std::getline(in, l);) {
    const size_t eq = l.find('=');
    if (eq != std::string::npos) keys[l.substr(0, eq)] = l.substr(eq + 1);
  }
  return keys;
}

// ---- VCD -------------------------------------------------------------------------------------------

std::string Vcd_File::Value_At(const std::string& name, int64_t time) const {
  const auto c = changes.find(name);
  std::string value;
  if (c == changes.end()) return value;
  for (const auto& [t, v] : c->second) {
    if (t > time) break;
    value = v;
  }
  return value;
}

Vcd_File Read_Vcd(const std::string& text) {
  Vcd_File f;
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::map<std::string, std::string> name_of;  // code -> name
  size_t i = 0;
  const auto until_end = [&](std::vector<std::string>* body) {
    for (++i; i < words.size() && words[i] != "$end"; ++i)
      if (body) body->push_back(words[i]);
    if (i == words.size()) f.error = "a section without its $end";
  };
  bool definitions = true;
  int64_t time = -1;
  for (; i < words.size() && f.error.empty(); ++i) {
    const std::string& w = words[i];
    if (definitions) {
      std::vector<std::string> body;
      if (w == "$var") {
        until_end(&body);
        if (body.size() != 4) {
          f.error = "a $var without type, width, code and name";
        } else {
          f.vars.push_back({body[0], body[2], body[3], std::stoi(body[1])});
          name_of[body[2]] = body[3];
        }
      } else if (w == "$timescale") {
        until_end(&body);
        for (const std::string& b : body) f.timescale += (f.timescale.empty() ? "" : " ") + b;
      } else if (w == "$enddefinitions") {
        until_end(nullptr);
        definitions = false;
      } else if (w[0] == '$') {
        until_end(nullptr);
      } else {
        f.error = "text outside a section: " + w;
      }
      continue;
    }
    if (w == "$dumpvars" || w == "$end") continue;
    if (w[0] == '#') {
      const int64_t t = std::stoll(w.substr(1));
      if (t <= time) f.error = "time stamps do not rise at " + w;
      time = f.end_time = t;
      continue;
    }
    if (time < 0) {
      f.error = "a value before the first time stamp";
      continue;
    }
    std::string value, code;
    if (w[0] == 'r' || w[0] == 'b') {
      value = w.substr(1);
      if (++i == words.size()) break;
      code = words[i];
    } else {
      value = w.substr(0, 1);
      code = w.substr(1);
    }
    const auto name = name_of.find(code);
    if (name == name_of.end()) f.error = "a value of an undeclared code " + code;
    else f.changes[name->second].push_back({time, value});
  }
  if (f.error.empty() && definitions) f.error = "no $enddefinitions";
  return f;
}

// ---- Touchstone ---------------------------------------------------------------------------------

Touchstone_File Read_Touchstone(const std::string& text) {
  Touchstone_File f;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n') || static_cast<unsigned char>(c) > 0x7E) {
      f.error = "a character that is not printable ASCII";
      return f;
    }
  size_t start = 0;
  for (size_t end; f.error.empty() && start < text.size(); start = end + 2) {
    end = text.find("\r\n", start);
    if (end == std::string::npos) {
      f.error = "a line that does not end in CR LF";
      break;
    }
    const std::string line = text.substr(start, end - start);
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) {
      f.error = "a bare line end";
    } else if (line.empty()) {
      continue;
    } else if (line[0] == '!') {
      f.comments.push_back(line.substr(1));
    } else if (line[0] == '#') {
      if (!f.option_line.empty()) f.error = "a second option line";
      else if (!f.rows.empty()) f.error = "the option line after data";
      f.option_line = line;
      std::istringstream in(line.substr(1));
      std::string unit, kind, format, r;
      in >> unit >> kind >> format >> r >> f.z0;
      if (unit != "Hz" || kind != "S" || format != "RI" || r != "R" || !(f.z0 > 0) || !(in >> std::ws).eof())
        f.error = "an option line other than \"# Hz S RI R <z0>\": " + line;
    } else {
      if (f.option_line.empty()) f.error = "data before the option line";
      std::istringstream in(line);
      Touchstone_Row row;
      if (!(in >> row.f_hz >> row.re >> row.im) || !(in >> std::ws).eof()) f.error = "a data line other than f, re, im: " + line;
      else if (!f.rows.empty() && !(row.f_hz > f.rows.back().f_hz)) f.error = "frequencies that do not rise: " + line;
      f.rows.push_back(row);
    }
  }
  if (f.error.empty() && f.option_line.empty()) f.error = "no option line";
  return f;
}
