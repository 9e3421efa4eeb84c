// The script of a stand-in motion engine: which motions it registers, in which batches, and how
// many frames each takes and how it ends.
//
//   # comment
//   mask 0x010                      body mask of every registration and result
//   frames 3                        default frames of the motions below (default 1)
//   batch                           starts a registration batch
//   motion NAME FROM TO [frames=N] [result=complete|incomplete]
//
// The last motion of the last batch is registered as the engine's last. A motion of 0 frames is
// answered at once, in the notification that started it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::testobjects::standin_engine {

struct ScriptMotion {
  std::string name;
  std::string from;
  std::string to;
  int32_t frames = 1;
  bool complete = true;
};

struct Script {
  int32_t mask = 0;
  std::vector<std::vector<ScriptMotion>> batches;

  const ScriptMotion* Find(const std::string& name) const;
};

// Parses the text; on a bad line sets error to "line N: ..." and returns false.
bool ParseScript(const std::string& text, Script* script, std::string* error);

}  // namespace host::testobjects::standin_engine
