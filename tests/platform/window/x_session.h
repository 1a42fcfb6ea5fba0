// Test helper: a virtual X display of the test's own (Xvfb), screenshots of it and a person's mouse and keys (xdotool).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

// The full path of a program on PATH; empty when there is none.
std::string FindOnPath(const std::string& name);

// Sets a variable of this process's environment (null: unsets it) for the life of the
// object, then puts back what was there. The programs a test starts inherit it: a
// variable already set wins over one given to RunProgram.
class EnvironmentSetting {
 public:
  EnvironmentSetting(const char* name, const char* value);
  ~EnvironmentSetting();
  EnvironmentSetting(const EnvironmentSetting&) = delete;
  EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// How an X server takes clients: on its unix socket only and from anyone, or on TCP
// too, and only from clients with a cookie of the authority file (read at its start).
struct XAccess {
  bool tcp = false;
  std::string authorityFile;  // empty: no authorisation
};

// X authority files, as a test writes them for the server and for the stub.
inline constexpr std::uint16_t kFamilyLocal = 256;  // an address that is a host name
inline constexpr std::uint16_t kFamilyWild = 65535;  // any address, any display

// An X authority file of one MIT-MAGIC-COOKIE-1 entry.
Bytes AuthorityFile(std::uint16_t family, const std::string& address, const std::string& number,
                    const std::string& cookie);
std::string RandomCookie();
// This machine's name, under which X clients file the cookies of its local displays.
std::string HostName();

class XSession {
 public:
  XSession() = default;
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  ~XSession();

  // Starts Xvfb on a display number it picks itself (-displayfd) and waits until it
  // serves; false with the reason when Xvfb or xdotool is missing or Xvfb fails.
  bool Start(int width, int height, std::string& error, const XAccess& access = {});

  // Ends the server, as a display that goes away; its clients' connections break.
  void Stop();

  // The number N of ":N".
  int Number() const { return std::atoi(display_.c_str() + 1); }

  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }

  // The whole screen as it is now, as the server holds it.
  bool Screenshot(win::gdi::Surface& shot, std::string& error) const;

  // Runs xdotool with the arguments on this display.
  ProgramRun Xdotool(const std::vector<std::string>& args) const;

  // The place of the first visible window whose name matches the pattern, once one
  // is there (polling, up to the timeout); none after the timeout.
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::optional<Geometry> WaitForWindow(const std::string& namePattern,
                                        std::chrono::seconds timeout = std::chrono::seconds(60)) const;

 private:
  int server_ = -1;
  std::string display_;
  std::string xdotool_;
};
