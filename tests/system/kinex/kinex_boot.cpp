/*
 * Turns a KinexSetup into files in the scratch directory plus a boot text that names them, boots
 * from that text, and filters the recorded consoles for the tests. The boot happens once, in the
 * constructor; the accessors only read the stored run.
 */
#include "tests/system/kinex/kinex_boot.h"

#include <filesystem>

namespace kinextest {
namespace {

// Paired by index with kScripts; the loop in BootText counts to 4, so all three must change
// together.
const char* const kEngines[] = {"WholeEngine", "HeadEngine", "LegsEngine", "TailEngine"};
const char* const kScripts[] = {"whole.engine", "head.engine", "legs.engine", "tail.engine"};

std::string BootText(const KinexSetup& setup) {
  const std::string source = qbxtest::SourceDirectory();
  const std::string dir = qbxtest::ScratchDirectory();
  qbxtest::WriteFile(dir + "/client.scn", setup.scenario);
  std::string root = source + "/flashcard";
  // basePostures takes effect only here: with useDefaultRoot left true it is ignored, and an empty
  // string writes an empty file.
  if (!setup.useDefaultRoot) {
    root = dir + "/root";
    std::filesystem::create_directories(root);
    if (setup.basePostures != "<missing>") {
      qbxtest::WriteFile(root + "/VELOR/MW/DATA/P/BASEPOS.CFG", setup.basePostures);
    }
  }
  std::string text = "connections " + source + "/config/connect/kinex.conf\n" + "root " + root +
                     "\n" + "runlength " + std::to_string(setup.runLengthMs) + "\n" +
                     "program OServiceManager OServiceManager\n"
                     "program OSystemLogger OSystemLogger\n"
                     "program FileSystemManager FileSystemManager\n"
                     "program Kinex kinex\n";
  for (size_t i = 0; i < 4; ++i) {
    std::string script = source + "/config/standin/" + kScripts[i];
    // A key that matches no kEngines entry is silently ignored, and that engine keeps its stock
    // script.
    auto it = setup.engineScripts.find(kEngines[i]);
    if (it != setup.engineScripts.end()) {
      script = dir + "/" + kScripts[i];
      qbxtest::WriteFile(script, it->second);
    }
    text += std::string("program ") + kEngines[i] + " standin_engine " + kEngines[i] + " " +
            script + "\n";
  }
  text += "program Client kinex_client " + dir + "/client.scn\n";
  return text;
}

}  // namespace

KinexRun::KinexRun(const KinexSetup& setup) : run_(qbxtest::BootSystem(BootText(setup))) {}

Lines KinexRun::Client(const std::string& prefix) const {
  Lines out;
  for (const std::string& line : run_.Console("Client")) {
    // rfind with position 0 tests only the line's start, so an empty prefix keeps every line.
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

Lines KinexRun::Engine(const std::string& name) const {
  Lines out;
  for (const std::string& line : run_.Console(name)) {
    if (line.rfind("registered batch", 0) != 0) out.push_back(line);
  }
  return out;
}

}  // namespace kinextest
