#include "remote/remote_control.h"

#include <cstdio>
#include <memory>

#include "acquisition/services.h"
#include "platform/io_loop.h"
#include "platform/language.h"
#include "platform/program_info.h"
#include "platform/tcp_server.h"
#include "platform/ui_services.h"
#include "platform/worker.h"
#include "remote/commands.h"
#include "remote/scpi_session.h"
#include "remote/shown_frame.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

constexpr int Wait_Poll_Ms = 5;  // how often a waiting command (an *OPC?) looks again

const char* Tr(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

// The server and the conversation with its client.
class Remote_Server final : public Tcp_Client_Handler, public Scpi_Output {
 public:
  explicit Remote_Server(Io_Loop& loop)
      : loop_(loop), server_(loop, *this), session_(Remote_Commands(), *this, Remote_Conditions) {}
  ~Remote_Server() override {
    if (timer_) loop_.Stop_Timer(timer_);
  }

  Tcp_Server& Server() { return server_; }
  bool Waiting() const override { return session_.Waiting(); }

  // A frame was shown: the status registers see what it brought.
  void Frame_Shown() {
    if (server_.Has_Client()) session_.Sample_Conditions();
  }

  // The frame on show may be what a waiting query waits for.
  void Resume() {
    if (!session_.Waiting()) return;
    server_.Run_Handler([this] { session_.Resume(); });
    Update_Wait_Timer();
  }

  void On_Connect() override {
    session_.Reset();
    session_.Set_Wait_Limit(std::chrono::seconds(std::max(Remote_Timeout, 1)));
    Reset_Connection_State();
  }
  void On_Receive(std::string_view bytes) override {
    session_.Receive(bytes);
    Update_Wait_Timer();
  }
  void On_End_Of_Input() override {
    session_.End_Of_Input();
    Update_Wait_Timer();
  }
  void On_Sent() override {
    session_.Resume();
    Update_Wait_Timer();
  }
  void On_Disconnect() override {
    session_.Reset();
    Update_Wait_Timer();
  }
  bool Wants_Input() const override { return session_.Wants_Input(); }
  bool Mid_Message() const override { return session_.Mid_Message(); }

  void Write(std::string_view bytes) override { server_.Send(bytes); }
  size_t Pending() const override { return server_.Pending_Output(); }

 private:
  void Update_Wait_Timer() {
    if (session_.Waiting() && !timer_) {
      timer_ = loop_.Start_Timer(Wait_Poll_Ms, [this] { Resume(); });
    } else if (!session_.Waiting() && timer_) {
      loop_.Stop_Timer(timer_);
      timer_ = 0;
    }
  }

  Io_Loop& loop_;
  Tcp_Server server_;
  Scpi_Session session_;
  int timer_ = 0;
};

Remote_Options Command_Line;
Io_Loop* Test_Loop = nullptr;
// Made at the first start and kept to the end: a command's nested event loop may still be on
// the stack when remote control is turned off.
std::unique_ptr<Remote_Server> Server;

Io_Loop* Loop() { return Test_Loop ? Test_Loop : Installed_Io_Loop(); }

Tcp_Server_Config Config() {
  Tcp_Server_Config c;
  if (Command_Line.address)
    c.addresses = {{*Command_Line.address, true}};
  else
    c.addresses = {{"127.0.0.1", true}, {"::1", false}};
  c.port = Command_Line.port.value_or(Remote_Port);
  c.timeout_ms = std::max(Remote_Timeout, 1) * 1000;
  c.refusal = std::to_string(Scpi_Execution_Error) + "," +
              Scpi_String(std::string(Scpi_Error_Text(Scpi_Execution_Error)) +
                          ";another client is connected: one client at a time") + "\n";
  c.timeout_line = std::to_string(Scpi_Execution_Error) + "," +
                   Scpi_String(std::string(Scpi_Error_Text(Scpi_Execution_Error)) + ";no complete command and no " +
                               "answer taken for " + std::to_string(std::max(Remote_Timeout, 1)) +
                               " s: the connection is closed") + "\n";
  return c;
}

// "127.0.0.1:5025", "[::1]:5025"
std::string Address_Text(const std::string& ip, int port) {
  const bool v6 = ip.find(':') != std::string::npos && ip.front() != '[';
  return (v6 ? "[" + ip + "]" : ip) + ":" + std::to_string(port);
}

void Show_State(TMFrm& form) {
  form.Menu_Remote.Set_Checked(Server && Server->Server().Listening());
  Remote_Title = Remote_Control_Address();
  Redraw_Request(form);
}

// Turns the server on; false with the reason when it cannot listen.
bool Start(TMFrm& form, std::string& error) {
  Io_Loop* loop = Loop();
  if (!loop) {
    error = Tr("no event loop", "нет цикла событий");
    return false;
  }
  if (!Server) Server = std::make_unique<Remote_Server>(*loop);
  if (!Server->Server().Listen(Config(), error)) return false;
  // Whoever started the program (a script, a test) learns where it listens.
  std::string where;
  for (const std::string& ip : Server->Server().Addresses())
    where += (where.empty() ? "" : ", ") + Address_Text(ip, Server->Server().Port());
  std::printf("%s: remote control on %s\n", Program.name.c_str(), where.c_str());
  std::fflush(stdout);
  Show_State(form);
  return true;
}

void Report_Failure(const std::string& error) {
  std::fprintf(stderr, "%s: remote control cannot listen: %s\n", Program.name.c_str(), error.c_str());
  ui::Ui().Message_Box(Tr("Remote Control", "Удалённое управление"),
                       std::string(Tr("Remote control cannot listen on ", "Удалённое управление не может ожидать подключений на ")) +
                           error,
                       ui::MB_OK | ui::MB_ICONSTOP);
}

void Menu_RemoteClick(TMFrm& form) {
  if (Server && Server->Server().Listening()) {
    Stop_Remote_Control(form);
    Remote_Control = 0;
    return;
  }
  std::string error;
  if (!Start(form, error)) {
    Show_State(form);
    Report_Failure(error);
    return;
  }
  Remote_Control = 1;
}

}  // namespace

void Set_Remote_Command_Line(const Remote_Options& options) { Command_Line = options; }

void Attach_Remote_Menu(TMFrm& form) {
  form.Menu_Remote.On_Click = [&form] { Menu_RemoteClick(form); };
}

void Start_Remote_Control_At_Start(TMFrm& form) {
  if (!Command_Line.on && !Remote_Control) return;
  std::string error;
  if (!Start(form, error)) Report_Failure(error);
}

void Stop_Remote_Control(TMFrm& form) {
  if (!Server) return;
  Server->Server().Stop();
  Show_State(form);
}

std::string Remote_Control_Address() {
  if (!Server || !Server->Server().Listening()) return "";
  return Address_Text(Server->Server().Addresses().front(), Server->Server().Port());
}

int Remote_Control_Port() { return Server && Server->Server().Listening() ? Server->Server().Port() : 0; }

void Remote_Redrawn() {
  Remote_Frame_Shown();
  if (Server) Server->Frame_Shown();
  // Inside the redraw the worker waits: a waiting query goes on from the event loop instead.
  if (!Server || !Server->Waiting()) return;
  if (Gui_Dispatcher* d = Installed_Gui_Dispatcher())
    d->Post([] {
      if (Server) Server->Resume();
    });
}

void Use_Remote_Io_Loop(Io_Loop* loop) { Test_Loop = loop; }

void Forget_Remote_Control() {
  Server.reset();
  Command_Line = {};
  Forget_Shown_Frame();
  Reset_Connection_State();
}
