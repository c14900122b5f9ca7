#include "remote/remote_options.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>

namespace {

constexpr std::string_view Remote = "--remote";
constexpr std::string_view Address = "--remote-address";

bool Numeric_Address(const std::string& text) {
  in6_addr v6{};
  in_addr v4{};
  std::string bare = text;
  if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  return inet_pton(AF_INET, bare.c_str(), &v4) == 1 || inet_pton(AF_INET6, bare.c_str(), &v6) == 1;
}

bool Port_Of(std::string_view text, int& port) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), port);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && port >= 0 && port <= 65535;
}

}  // namespace

bool Take_Remote_Options(std::vector<std::string>& args, Remote_Options& options, std::string& error) {
  std::vector<std::string> kept;
  bool remote_seen = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      kept.insert(kept.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    const std::string_view v = a;
    if (v == Remote || v.starts_with(std::string(Remote) + "=")) {
      if (remote_seen) {
        error = "--remote is given twice";
        return false;
      }
      remote_seen = true;
      options.on = true;
      if (v.size() > Remote.size()) {
        int port = 0;
        if (!Port_Of(v.substr(Remote.size() + 1), port)) {
          error = "--remote=PORT needs a port number 0..65535, not \"" + std::string(v.substr(Remote.size() + 1)) + "\"";
          return false;
        }
        options.port = port;
      }
      continue;
    }
    if (v == Address || v.starts_with(std::string(Address) + "=")) {
      std::string value;
      if (v.size() > Address.size()) {
        value = std::string(v.substr(Address.size() + 1));
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        error = "--remote-address needs an address";
        return false;
      }
      if (options.address) {
        error = "--remote-address is given twice";
        return false;
      }
      if (!Numeric_Address(value)) {
        error = "--remote-address needs a numeric IPv4 or IPv6 address, not \"" + value + "\"";
        return false;
      }
      options.on = true;
      options.address = value;
      continue;
    }
    kept.push_back(a);
  }
  args = std::move(kept);
  return true;
}
