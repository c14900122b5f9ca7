#include "main_window/menus/clbr_openers.h"

#include <chrono>
#include <string>

#include "acquisition/clbr.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "main_window/layout/interface_setup.h"
#include "platform/ui_services.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

// How long OK waits for the instrument to acknowledge the record: a settings packet goes out
// within a cycle of the worker and its acknowledge wait lasts half a second.
constexpr auto Write_Wait = std::chrono::seconds(5);

std::string Tr(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

}  // namespace

void Match_Interface_To_Instrument(TMFrm& form) {
  const int32_t reported = FPGA_DT;
  if (!Device_Connected || reported == 0 || reported == WIN_DT) return;
  ui::Ui().Message_Box(Tr("Warning", "Предупреждение"),
                       Tr("Interface will be changed for ", "Интерфейс будет перестроен для ") +
                           Device_Type_Name(form, reported) + ". ",
                       ui::MB_OK | ui::MB_ICONEXCLAMATION);
  Select_Device_Model(form, reported);
}

bool Record_Write_Acknowledged(const std::atomic<uint8_t>& result) {
  const auto deadline = std::chrono::steady_clock::now() + Write_Wait;
  const bool ended = ui::Ui().Wait_Until(
      [&] { return result != Clbr_Write_None; },
      [&] { return !Device_Connected || std::chrono::steady_clock::now() > deadline; });
  return ended && result == Clbr_Write_Acked;
}

void Report_Unconfirmed_Record(const char* caption, const char* caption_russian) {
  Publish_Worker_Snapshot();
  Settings_Changed = 1;
  Wake_Event_Set(Thread_Wake_Event);
  ui::Ui().Message_Box(Tr(caption, caption_russian),
                       Tr("The instrument did not confirm the new calibration.\r\n"
                          "Check the USB connection and calibrate again.",
                          "Устройство не подтвердило запись новой калибровки.\r\n"
                          "Проверьте USB соединение и повторите калибровку."),
                       ui::MB_OK | ui::MB_ICONSTOP);
}
