/*
 * Colour tables, observers and results meet here, between incoming commands and the camera frames.
 * A set or learn command only queues its table; ApplyPendingTable later takes one per frame,
 * learns its limits if asked, and writes it to the table vector. For each frame that call has to
 * come before MeasureChannels, which reads the table validity and centre colour it leaves behind,
 * and SendResults follows to deliver what was queued. The observer map ties both ends together: it
 * decides who may get command replies and which queue serves each observer.
 */
#include "objects/chromix/cdt_manager.h"

#include <cstring>

#include "services/vectors/data_vectors.h"
#include "services/vectors/vector_layout.h"
#include "services/velor/velor_api.h"

namespace {

// The table states have the same numbers as the set, reset and learn commands, which lets
// ExecuteCommand store a command code directly as the state.
constexpr int32_t kStateTableSet = 0;
constexpr int32_t kStateIdle = 1;
constexpr int32_t kStateLearning = 2;
constexpr int32_t kCdtDataType = 21;
constexpr const char* kCameraLocator = "PRM:/r1/c1/c2/c3/i1-FbkImageSensor:F1";

int32_t cameraPrimitive = 0;

bool IsConnect(int command) { return command == 1 || command == 7; }
bool IsDisconnect(int command) { return command == 2 || command == 8; }

// Index of a subject name: "Channel0".."Channel7" give 1..8, "Control" 9, anything else 0.
int32_t IndexOfName(const char* name) {
  static constexpr char kChannel[] = "ChannelX";
  for (int i = 0; i < kCdtChannels; ++i) {
    char channel[sizeof kChannel];
    std::memcpy(channel, kChannel, sizeof kChannel);
    channel[7] = static_cast<char>('0' + i);
    // Nine bytes are compared, the terminator included, so a longer name such as "Channel01" does
    // not match. The name must therefore lie in a buffer of at least nine bytes.
    if (std::memcmp(name, channel, sizeof channel) == 0) return i + 1;
  }
  if (std::memcmp(name, "Control", 8) == 0) return kCdtControlIndex;
  return 0;
}

}  // namespace

int32_t CdtManager::CameraPrimitive() { return cameraPrimitive; }
void CdtManager::ResetCameraPrimitive() { cameraPrimitive = 0; }

CdtManager::CdtManager() {
  // These three arrays have no initialisers in the class, so each channel gets its starting values
  // here: measuring, without a valid table, and free to accept one.
  for (int i = 0; i < kCdtChannels; ++i) {
    mode_[i] = kCdtMeasure;
    tableValid_[i] = 0;
    state_[i] = kStateIdle;
  }
}

void CdtManager::CreateTableVector() {
  // A failure leaves no vector; table commands then answer 7.
  (void)VELOR::NewCdtVectorData(&tableVectorID_, &tableVector_);
}

// A vector that cannot be deleted stays with the object, which is going away.
void CdtManager::DeleteTableVector() { (void)VELOR::DeleteCdtVectorData(tableVectorID_); }

// 0 can stand for an unknown observer because registration never stores it.
int32_t CdtManager::ObserverIndex(const OServiceEntry& observer) const {
  auto it = observerChannels_.find(observer);
  return it == observerChannels_.end() ? 0 : it->second;
}

void CdtManager::RegisterChannelObserver(const OServiceEntry& observer, const char* subjectName,
                                         int command) {
  // The name field of a control message is bounded; compare within it only.
  char name[16] = {};
  // The copy stops one byte short of the zeroed buffer, so the name stays terminated even when it
  // is cut.
  std::strncpy(name, subjectName, sizeof name - 1);
  const int32_t index = IndexOfName(name);
  if (index == 0) return;
  if (IsConnect(command)) {
    // An observer has one entry, so connecting it again under another name replaces its index.
    observerChannels_[observer] = index;
  } else if (IsDisconnect(command)) {
    auto it = observerChannels_.find(observer);
    if (it == observerChannels_.end()) return;
    // Once an observer leaves a channel, its results report kCdtNoValidTable until another table
    // is applied. The control index 9 has no slot in the array, hence the range test.
    if (it->second >= 1 && it->second <= kCdtChannels) tableValid_[it->second - 1] = 0;
    observerChannels_.erase(it);
  }
}

void CdtManager::ExecuteCommand(const CdtCntrl& command, bool replyAllowed) {
  // As an unsigned number a negative channel becomes very large, so one comparison rejects both
  // ends.
  const uint32_t channel = static_cast<uint32_t>(command.channel);
  int32_t status = kCdtDone;
  if (channel >= kCdtChannels) {
    status = kCdtChannelOutOfRange;
  } else {
    switch (command.command) {
      case kCdtCountOnly:
      case kCdtMeasure: mode_[channel] = command.command; break;
      case kCdtResetChannel:
        state_[channel] = kStateIdle;
        tableValid_[channel] = 0;
        break;
      case kCdtSetTable:
      case kCdtLearnTable:
        // Applying a table does not return the channel to idle; only a reset does, so each further
        // table for the channel needs a reset first.
        if (state_[channel] != kStateIdle) {
          status = kCdtChannelBusy;
        } else if (tableVector_ == nullptr) {
          status = kCdtNoTableVector;
        } else {
          // The state is set before the table is applied, so a second table arriving before the
          // next frame is answered as busy.
          state_[channel] = command.command;
          PendingCdtTable table;
          table.channel = command.channel;
          std::memcpy(table.rows, command.table, sizeof table.rows);
          pendingTables_.push_back(table);
        }
        break;
      default: status = kCdtUnknownCommand; break;
    }
  }
  // The command has taken effect by now; this decides only about the answer, which needs a
  // requester connected under the control name.
  if (!replyAllowed || ObserverIndex(command.requester) != kCdtControlIndex) return;
  CdtResults reply{};
  reply.requester = command.requester;
  reply.mode = command.command;
  reply.status = status;
  controlQueue_.PushReply(reply);
}

int CdtManager::ApplyPendingTable(const OFbkImage& band0, const OFbkImage& band2,
                                  const OFbkImage& band1) {
  int applied = 0;
  if (!pendingTables_.empty()) {
    // A copy is needed because learning rewrites the rows and the list entry is removed before the
    // table is written.
    PendingCdtTable table = pendingTables_.front();
    const int c = table.channel;
    // If the channel was reset while its table waited, its state is idle and neither branch marks
    // the table valid, though it is still written.
    if (state_[c] == kStateLearning) {
      LearnColourTable(&table, band0, band2, band1);
      tableValid_[c] = 1;
    } else if (state_[c] == kStateTableSet) {
      tableValid_[c] = 1;
    }
    pendingTables_.pop_front();
    // Its status is ignored: after a failure the id stays 0 and the next table tries again.
    if (cameraPrimitive == 0) (void)VELOR::OpenPrimitiveByLocator(kCameraLocator, &cameraPrimitive);
    WriteTable(table);
    applied = 1;
  }
  // Sampled on every call, with or without a table, since each channel result carries these
  // values.
  SampleCentreColour(band0, band2, band1);
  return applied;
}

// The vector is not null here, because ExecuteCommand queues a table only when there is one.
// Reading the record first preserves the fields not set below.
void CdtManager::WriteTable(const PendingCdtTable& table) {
  auto* base = static_cast<uint8_t*>(tableVector_);
  OCdtRecord record;
  std::memcpy(&record, base + vec::kHeaderSize, sizeof record);
  record.dataType = kCdtDataType;
  record.primitiveID = cameraPrimitive;
  // One bit per channel: channel 3 gives 8.
  record.channelMask = 1u << table.channel;
  std::memcpy(record.rows, table.rows, sizeof record.rows);
  std::memcpy(base + vec::kHeaderSize, &record, sizeof record);
  vec::Header(tableVector_)->numItemsInUse = 1;
  (void)VELOR::SetCdtVectorData(tableVectorID_);  // its failures are not reported
}

void CdtManager::SampleCentreColour(const OFbkImage& band0, const OFbkImage& band2,
                                    const OFbkImage& band1) {
  // If a band is missing, the values of the last sampled frame remain.
  if (band0.Pointer() == nullptr || band2.Pointer() == nullptr || band1.Pointer() == nullptr) {
    return;
  }
  // Half the height in whole rows, then half the width: a stride of 300 with 208 x 160 pixels
  // gives 300 * 80 + 104 = 24104.
  const int offset = band0.Stride() * (band0.Height() / 2) + band0.Width() / 2;
  centreBand0_ = band0.Pointer()[offset];
  centreBand2_ = band2.Pointer()[offset];
  centreBand1_ = band1.Pointer()[offset];
}

void CdtManager::SendResults(OSubject& subject) {
  for (const OObserverInfo& observer : subject) {
    // An observer that is not ready gets no data, and its reply, if any, stays queued for a later
    // frame.
    if (observer.Ready() != 1) {
      // Data dropped before it went and a failed send print their own lines; the next ready goes
      // on.
      (void)subject.NotifyObserver(observer);
      continue;
    }
    const int32_t index = ObserverIndex(observer.Entry());
    if (index >= 1 && index <= kCdtChannels) {
      // Sending leaves the record in the queue, so several observers of one channel all receive
      // it, whereas a reply is removed once taken.
      channelQueues_[index - 1].SendNewest(subject, observer);
    } else if (index == kCdtControlIndex) {
      controlQueue_.SendReplyTo(subject, observer, observer.Entry());
    }
  }
}
