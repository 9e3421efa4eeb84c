/*
 * Builds colour detection commands for Chromix, queues them and reads the CdtResults records that
 * come back. BuildColourCommand checks an event, then passes its parsed words to ColourCommand;
 * the result waits in ColourCommandQueue. Flush sends at most one command a call, so it has to be
 * called again for each one still waiting.
 */
#include "host/client/colour_commands.h"

#include <cstring>
#include <map>
#include <stdexcept>

#include "runtime/comm/events.h"
#include "runtime/libc/console_stream.h"

namespace host::client {
namespace {

// clang-format off
const std::map<std::string, int32_t> kCommands = {
    {"set", kCdtSetTable}, {"reset", kCdtResetChannel}, {"learn", kCdtLearnTable},
    {"count", kCdtCountOnly}, {"measure", kCdtMeasure},
};
// clang-format on

int32_t CommandCode(const std::string& name) {
  auto it = kCommands.find(name);
  // Words outside the table are read as numbers, which lets a scenario send codes that have no
  // name.
  return it != kCommands.end() ? it->second : scenario::Word(name);
}

}  // namespace

CdtCntrl ColourCommand(const OServiceEntry& requester, int32_t command, int32_t channel,
                       uint32_t row) {
  CdtCntrl c{};
  c.requester = requester;
  c.command = command;
  c.channel = channel;
  // With equal rows, luminance does not affect the match: 0xC8B45A46 accepts band 1 from 180 to
  // 200 and band 2 from 70 to 90.
  for (uint32_t& r : c.table) r = row;
  return c;
}

std::string CheckColourEvent(const scenario::Event& event) {
  const std::string& command = event.Arg("command");
  if ((command == "set" || command == "learn") && !event.Has("row"))
    return "verb 'colour' needs key 'row' for command " + command;
  return "";
}

bool BuildColourCommand(const scenario::Event& event, const OServiceEntry& requester,
                        CdtCntrl* command, std::string* error) {
  try {
    if (std::string why = CheckColourEvent(event); !why.empty()) throw std::invalid_argument(why);
    // A missing row gives an all-zero table; set and learn given by name were already refused
    // above without one.
    const int32_t row = event.Has("row") ? scenario::Word(event.Arg("row")) : 0;
    *command = ColourCommand(requester, CommandCode(event.Arg("command")),
                             scenario::Word(event.Arg("channel")), static_cast<uint32_t>(row));
    return true;
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
}

void ColourCommandQueue::Flush(OSubject& subject) {
  // When no observer is ready the command keeps its place at the front for a later call.
  if (pending_.empty() || !subject.IsAnyReady()) return;
  // Data dropped before it went and a failed send print their own lines; the next ready goes on.
  (void)subject.SetData(&pending_.front(), sizeof(CdtCntrl));
  // Removed whatever SetData returned, so a failed command is not retried and cannot hold up those
  // behind it.
  pending_.pop_front();
  (void)subject.NotifyObservers();
}

std::vector<CdtResults> ReceiveCdtResults(OObserver& observer, void* message,
                                          const std::string& label) {
  ONotifyEvent event;
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)observer.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  std::vector<CdtResults> out;
  for (int i = 0; i < event.NumOfData(); ++i) {
    const RCRegion* r = event.RCData(i);
    // Only a short or absent item is skipped; a longer one passes and its first sizeof(CdtResults)
    // bytes are read.
    if (r == nullptr || r->Base() == nullptr || r->Size() < sizeof(CdtResults)) {
      ConsoleOut() << label << "short record\n";
      continue;
    }
    CdtResults record;
    std::memcpy(&record, r->Base(), sizeof record);
    out.push_back(record);
  }
  return out;
}

std::string ReplyText(const CdtResults& reply) {
  // The command is read from the record's mode field, and both numbers print in decimal.
  return "command=" + std::to_string(reply.mode) + " status=" + std::to_string(reply.status);
}

}  // namespace host::client
