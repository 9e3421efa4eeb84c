#include "objects/chromix/chromix.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "runtime/comm/events.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/object/service_registration.h"
#include "services/values/ofbk_image.h"
#include "services/vectors/vector_data.h"

namespace {

bool IsConnect(int command) { return command == 1 || command == 7; }
bool IsDisconnect(int command) { return command == 2 || command == 8; }
// The colour layer comes in rows of three or of six bands; bands 0 to 2 are read in both.
bool IsColourFormat(int32_t format) {
  return format == kFbkFormatThreeBands || format == kFbkFormatSixBands;
}

// The layer record `index` of a camera frame of `size` bytes, when the record and the pixels it
// names lie inside the frame; else null.
const OFbkImageInfo* LayerOf(const uint8_t* base, size_t size, int index, OFbkImageInfo* out) {
  if (size < kFbkHeaderAndLayersSize) return nullptr;
  std::memcpy(out, &reinterpret_cast<const OFbkImageVectorData*>(base)->layer[index], sizeof *out);
  if (out->width <= 0 || out->height <= 0) return nullptr;
  const uint64_t bytes = FbkLayerBytes(out->format, out->width, out->height);
  if (bytes == 0 || uint64_t{out->dataOffset} + bytes > size) return nullptr;
  return out;
}

// A refused service is left out in silence, and the others are offered all the same: Chromix's
// Init succeeds with whatever the manager took.
void IgnoreRefusedService(const ServiceOffer&, OStatus) {}

}  // namespace

OStatus Chromix::DoInit(const OSystemEvent&) {
  manager.CreateTableVector();
  // One subject under nine names: the name an observer connects to chooses its channel.
  char channelNames[kCdtChannels][sizeof "Chromix.ChannelX.CdtResults.S"];
  for (int i = 0; i < kCdtChannels; ++i) {
    std::snprintf(channelNames[i], sizeof channelNames[i], "Chromix.Channel%d.CdtResults.S", i);
  }
  const ServiceOffer others[] = {
      SubjectOffer(results, "Chromix.Control.CdtResults.S", kResultsControl, kResultsReady),
      SubjectOffer(tableSubject, "Chromix.CdtTable.OCdtVectorData.S", kTableControl, kTableReady),
      ObserverOffer(command, "Chromix.Command.CdtCntrl.O", kCommandConnect, kCommandNotify),
      ObserverOffer(image, "Chromix.Image.OFbkImageVectorData.O", kImageConnect, kImageNotify),
  };
  ServiceOffer services[kCdtChannels + std::size(others)];
  for (int i = 0; i < kCdtChannels; ++i) {
    services[i] = SubjectOffer(results, channelNames[i], kResultsControl, kResultsReady);
  }
  std::copy(std::begin(others), std::end(others), services + kCdtChannels);
  // The camera sends every other frame. Set before the image observer is offered: no camera can
  // be connected to it yet.
  (void)image.SetSkip(1);
  RegisterEveryService(*this, services, IgnoreRefusedService);
  return oSUCCESS;
}

OStatus Chromix::DoStart(const OSystemEvent&) {
  SendReadyBestEffort(command, objcommASSERT_READY);
  SendReadyBestEffort(image, objcommASSERT_READY);
  return oSUCCESS;
}

OStatus Chromix::DoStop(const OSystemEvent&) {
  SendReadyBestEffort(command, objcommDEASSERT_READY);
  SendReadyBestEffort(image, objcommDEASSERT_READY);
  return oSUCCESS;
}

OStatus Chromix::DoDestroy(const OSystemEvent&) { return oSUCCESS; }

OStatus Chromix::ControlResults(int controlCommand, const OControlMessage& message) {
  if (!IsConnect(controlCommand) && !IsDisconnect(controlCommand)) return oFAIL;
  manager.RegisterChannelObserver(message.observer, message.name, controlCommand);
  return oSUCCESS;
}

OStatus Chromix::ControlCdtTable(int controlCommand) {
  if (IsConnect(controlCommand)) {
    tableConnected = 1;
    return oSUCCESS;
  }
  if (IsDisconnect(controlCommand)) {
    tableConnected = 0;
    return oSUCCESS;
  }
  return oFAIL;
}

OStatus Chromix::ReadyCdtTable() {
  tableReady = 1;
  return oSUCCESS;
}

OStatus Chromix::ReceiveCommand(void* message) {
  ONotifyEvent event(0);
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)command.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  // Only the first command of a notification is executed; one shorter than a whole record is
  // refused.
  const RCRegion* region = event.NumOfData() > 0 ? event.RCData(0) : nullptr;
  if (region != nullptr && region->Base() != nullptr && region->Size() >= sizeof(CdtCntrl)) {
    CdtCntrl cntrl;
    std::memcpy(&cntrl, region->Base(), sizeof cntrl);
    // A reply goes only to an observer of the object that sent the command.
    OServiceEntry sender;
    const bool own = SenderOfInvocation(&sender) == oSUCCESS && sender.oid == cntrl.requester.oid;
    manager.ExecuteCommand(cntrl, own);
  }
  SendReadyBestEffort(command, objcommASSERT_READY, event.SenderID());
  return oSUCCESS;
}

OStatus Chromix::ReceiveImage(void* message) {
  ONotifyEvent event(1);
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)image.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  const RCRegion* region = event.NumOfData() > 0 ? event.RCData(event.NumOfData() - 1) : nullptr;
  OFbkImageInfo colourInfo;
  OFbkImageInfo planeInfo;
  if (region != nullptr && region->Base() != nullptr) {
    auto* base = reinterpret_cast<uint8_t*>(region->Base());
    const OFbkImageInfo* colour = LayerOf(base, region->Size(), kFbkColourLayer, &colourInfo);
    const OFbkImageInfo* plane = LayerOf(base, region->Size(), kFbkDetectionLayer, &planeInfo);
    // The measurement reads the colour layer with the plane's geometry and the plane's tag row:
    // a frame whose layers do not fit that is not measured.
    const bool usable = colour != nullptr && plane != nullptr && IsColourFormat(colour->format) &&
                        plane->format == kFbkFormatPlane && colour->width == plane->width &&
                        colour->height == plane->height && plane->width >= kCdtMinColumns &&
                        plane->width <= kCdtMaxColumns && plane->height >= 2 &&
                        plane->height <= kCdtMaxRows;
    if (usable) {
      uint8_t* colourPixels = base + colour->dataOffset;
      uint8_t* planePixels = base + plane->dataOffset;
      const OFbkImage band0(*colour, colourPixels, 0);
      const OFbkImage band2(*colour, colourPixels, 2);
      const OFbkImage band1(*colour, colourPixels, 1);
      const OFbkImage detection(*plane, planePixels, 3);
      manager.ApplyPendingTable(band0, band2, band1);
      manager.MeasureChannels(plane->frameNumber, detection.Width(), detection.Height(),
                              band0.Skip(), detection.Pointer(), band0.Pointer());
      manager.SendResults(results);
    }
  }
  SendReadyBestEffort(image, objcommASSERT_READY);
  return oSUCCESS;
}
