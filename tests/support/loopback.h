// A TCP client's socket on the loopback address, for the tests of servers.
#pragma once

// Connected (blocking) to 127.0.0.1:port, or -1 when nothing accepts there.
int Connect_Loopback(int port);
