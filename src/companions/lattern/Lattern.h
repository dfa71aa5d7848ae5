#pragma once

#include "companions/lattern/RegCounter.h"

#include <string>

namespace vm::lattern {

// The builder's registry key, shared with the checker.
inline const std::string RegistryKey = "SOFTWARE\\Orvane\\Vistamor";
inline const std::string InfoFileRequest = "GET /orvane/VMInfo.txt";
inline const std::string DefaultPageRequest = "GET /orvane/vistamor_new1.html";
inline const std::string PageFileName = "NewVersion.html";

// What the build decides: servers, addresses, the counter account and the program's version.
struct TLatternSettings {
  std::string CounterHost;
  std::string UpdateHost;            // used until the registry names another
  std::string NewVersionPageAddress; // offered when the update server sends no page
  std::string WebSiteAddress;
  std::string AccountCode;
  std::string ProgramVersion;
  std::string DataFolder; // where the saved page goes
  TRegCounterTiming Timing;
};

// The build's values, with the user's data folder.
TLatternSettings BuildSettings();
std::string CounterRequest(const TLatternSettings& settings);

// The whole run: the install counter hit, then the update check when one is due. Message boxes
// and the shell go through the handlers the caller installed.
void RunLattern(const TLatternSettings& settings);

} // namespace vm::lattern
