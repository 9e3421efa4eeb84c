// Boots Kinex on the host kernel with the service manager, the file system manager, stand-in
// engines for the whole body, head, legs and tail (config/standin/*.engine) and the scripted client
// (host/client), wired by config/connect/kinex.conf, and reads back what crossed the boundaries:
// the client's ReportPosture and FinishCommand lines, what each engine received and sent, and
// Kinex's own console lines.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace kinextest {

using Lines = std::vector<std::string>;

struct KinexSetup {
  std::string scenario;  // the client's scenario text
  int runLengthMs = 1500;
  // Replaces the script of an engine ("WholeEngine", "HeadEngine", "LegsEngine", "TailEngine").
  std::map<std::string, std::string> engineScripts;
  // When set, the storage root holds this text as VELOR/MW/DATA/P/BASEPOS.CFG; a root without
  // the file when set to the text "<missing>". Unset: the project's flashcard/.
  std::string basePostures;
  bool useDefaultRoot = true;
};

class KinexRun {
 public:
  explicit KinexRun(const KinexSetup& setup);

  const qbxtest::BootRun& Run() const { return run_; }
  // Every line of the client's console.
  Lines Client() const { return run_.Console("Client"); }
  // The client's lines that begin with the prefix ("FinishCommand", "ReportPosture").
  Lines Client(const std::string& prefix) const;
  // What an engine received ("recv ...") and sent ("send ..."), without its registration lines.
  Lines Engine(const std::string& name) const;
  Lines Kinex() const { return run_.Console("Kinex"); }

 private:
  qbxtest::BootRun run_;
};

}  // namespace kinextest
