#include "files/sigrok_session.h"

#include <zip.h>

#include <cstring>
#include <deque>
#include <memory>

namespace {

// The archive is built in memory: the file itself is written whole by the safe-save path.
struct Zip_Source_Free {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using Zip_Source = std::unique_ptr<zip_source_t, Zip_Source_Free>;

std::string Metadata(const Export_Signals& s) {
  const size_t logic = s.logic.size();
  std::string m = "[device 1]\n";
  if (logic > 0) m += "capturefile=logic-1\n";
  m += "total probes=" + std::to_string(logic) + "\n";
  m += "samplerate=" + std::to_string(Whole_Grid_Rate_Hz(s)) + "\n";
  m += "total analog=" + std::to_string(s.analog.size()) + "\n";
  for (size_t k = 0; k < logic; ++k) m += "probe" + std::to_string(k + 1) + "=" + s.logic[k].name + "\n";
  for (size_t k = 0; k < s.analog.size(); ++k)
    m += "analog" + std::to_string(logic + k + 1) + "=" + s.analog[k].name + "\n";
  if (logic > 0) m += "unitsize=1\n";
  return m;
}

std::string Logic_Chunk(const Trace_Set& traces, const Export_Signals& s) {
  std::string chunk(static_cast<size_t>(s.count), '\0');
  for (int32_t i = 0; i < s.count; ++i) {
    unsigned bits = 0;
    for (size_t k = 0; k < s.logic.size(); ++k)
      if (Signal_High(traces, s.logic[k], i)) bits |= 1u << k;
    chunk[static_cast<size_t>(i)] = static_cast<char>(bits);
  }
  return chunk;
}

std::string Analog_Chunk(const Frame_Record& r, const Trace_Set& traces, const Export_Signals& s,
                         const Export_Signal& signal) {
  std::string chunk(static_cast<size_t>(s.count) * sizeof(float), '\0');
  char* p = chunk.data();
  for (int32_t i = 0; i < s.count; ++i, p += sizeof(float)) {
    const auto v = static_cast<float>(Signal_Volts(r, traces, s, signal, i));
    std::memcpy(p, &v, sizeof v);
  }
  return chunk;
}

class Zip_Writer {
 public:
  Zip_Writer() {
    zip_error_init(&error_);
    buffer_.reset(zip_source_buffer_create(nullptr, 0, 0, &error_));
    if (!buffer_) return;
    zip_ = zip_open_from_source(buffer_.get(), ZIP_TRUNCATE, &error_);
    if (zip_) zip_source_keep(buffer_.get());  // the archive lets go of it at close; we read it after
  }
  ~Zip_Writer() {
    if (zip_) zip_discard(zip_);
    zip_error_fini(&error_);
  }
  Zip_Writer(const Zip_Writer&) = delete;
  Zip_Writer& operator=(const Zip_Writer&) = delete;

  // Adds a member; its bytes are kept here until the archive is closed.
  bool Add(const std::string& name, std::string bytes) {
    if (!zip_) return false;
    const std::string& kept = members_.emplace_back(std::move(bytes));
    zip_source_t* source = zip_source_buffer(zip_, kept.data(), kept.size(), 0);
    if (!source) return Failed();
    const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      return Failed();
    }
    // The fast deflate level: the samples are small and compress well at any level.
    if (zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 3) != 0) return Failed();
    return true;
  }

  // Writes the archive out and gives its bytes.
  bool Finish(std::string& out) {
    if (!zip_) return false;
    const int closed = zip_close(zip_);
    if (closed != 0) return Failed();
    zip_ = nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer_.get(), &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(buffer_.get()) != 0) {
      zip_error_set(&error_, ZIP_ER_INTERNAL, 0);
      return false;
    }
    out.resize(static_cast<size_t>(st.size));
    const zip_int64_t read = zip_source_read(buffer_.get(), out.data(), st.size);
    zip_source_close(buffer_.get());
    if (read != static_cast<zip_int64_t>(st.size)) {
      zip_error_set(&error_, ZIP_ER_READ, 0);
      out.clear();
      return false;
    }
    return true;
  }

  std::string Error() { return zip_error_strerror(&error_); }

 private:
  bool Failed() {
    if (zip_) zip_error_set(&error_, zip_error_code_zip(zip_get_error(zip_)), zip_error_code_system(zip_get_error(zip_)));
    return false;
  }

  zip_error_t error_;
  Zip_Source buffer_;
  zip_t* zip_ = nullptr;
  std::deque<std::string> members_;  // never moved once added
};

}  // namespace

bool Sigrok_Holds_Rate(const Export_Signals& s) { return Whole_Grid_Rate_Hz(s) != 0; }

bool Encode_Sigrok_Session(const Frame_Record& r, const Trace_Set& traces, const Export_Signals& s,
                           std::string& out, std::string& error) {
  out.clear();
  if (!Sigrok_Holds_Rate(s)) {
    error = "the sample rate is not a whole number of hertz";
    return false;
  }
  Zip_Writer zip;
  bool ok = zip.Add("version", "2") && zip.Add("metadata", Metadata(s));
  if (ok && !s.logic.empty()) ok = zip.Add("logic-1-1", Logic_Chunk(traces, s));
  for (size_t k = 0; ok && k < s.analog.size(); ++k)
    ok = zip.Add("analog-1-" + std::to_string(s.logic.size() + k + 1) + "-1", Analog_Chunk(r, traces, s, s.analog[k]));
  if (ok) ok = zip.Finish(out);
  if (!ok) error = zip.Error();
  return ok;
}
