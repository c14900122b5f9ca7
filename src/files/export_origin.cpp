#include "files/export_origin.h"

#include <ctime>

#include "acquisition/frame_record.h"
#include "platform/program_info.h"
#include "window_state/device_types.h"
#include "window_state/settings_globals.h"

Export_Origin Origin_Now(TMFrm& form) {
  Export_Origin o;
  o.program = Program.name + " " + std::to_string(SOFT_VER / 100) + "." + std::to_string(SOFT_VER / 10 % 10) +
              std::to_string(SOFT_VER % 10);
  // A frame of an older file may not name its model: the one the interface is built for.
  const auto type = static_cast<int32_t>(Acq_Frame_Info.Info_Dev_Type());
  o.model = Device_Type_Name(form, type != 0 ? type : WIN_DT);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  o.date = text;
  return o;
}
