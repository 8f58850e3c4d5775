#pragma once
// A client's connection to a local stream socket.

#include <string_view>

namespace platform {

// A connected stream socket (close-on-exec) to the socket file at `path`; -1 when the path does not
// fit a socket address or nothing listens there.
int ConnectUnixSocket(std::string_view path);

}  // namespace platform
