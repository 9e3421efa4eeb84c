#include "objects/engine/joint_command_buffer.h"

#include "runtime/comm/osubject.h"
#include "runtime/demand.h"
#include "runtime/shm/rc_region.h"
#include "services/vectors/data_vectors.h"
#include "services/vectors/vector_layout.h"
#include "services/velor/velor_api.h"

JointCommandBuffer::JointCommandBuffer(JointGainMirror* gains)
    : gains_(gains != nullptr ? gains : &ownGains_) {}

OStatus JointCommandBuffer::Allocate(int32_t numJoints, int32_t frames) {
  if (numJoints < 0) return oINVALID_ARG;
  Free();  // a second Allocate replaces the vector instead of losing it
  numJoints_ = numJoints;
  if (frames <= maxFrames_) maxFrames_ = frames;
  MemoryRegionID id = 0;
  void* base = nullptr;
  const OStatus status = VELOR::NewCommandVectorData(numJoints, &id, &base);
  if (status != oSUCCESS || base == nullptr) {
    // Without a vector there is nothing to write into: every joint operation becomes a no-op.
    numJoints_ = 0;
    return status != oSUCCESS ? status : oFAIL;
  }
  VectorDataHeader* header = vec::Header(base);
  header->numItemsInUse = numJoints;
  region_ = new RCRegion(header->memoryRegionID, header->offset, base, header->regionSize);
  gains_->Resize(numJoints);
  return oSUCCESS;
}

void JointCommandBuffer::Free() {
  if (region_ == nullptr) return;
  // A vector that cannot be deleted stays the platform's; the buffer lets go of it either way.
  (void)VELOR::DeleteCommandVectorData(region_->MemID());
  region_->RemoveReference();
  region_ = nullptr;
  numJoints_ = 0;
  // The gain mirror stays: the joints keep their gains in the platform, and the engine's other
  // buffer may still use it.
}

VectorItemInfo* JointCommandBuffer::Item(int32_t joint) const {
  return vec::ItemInfo(region_->Base(), joint);
}

OStatus JointCommandBuffer::OpenJoint(int32_t joint, const char* locator) {
  return OpenJoint(joint, locator, maxFrames_);
}

OStatus JointCommandBuffer::OpenJoint(int32_t joint, const char* locator, int32_t frames) {
  if (joint < 0 || joint >= numJoints_) return oINVALID_ARG;
  int32_t id = -1;
  const OStatus status = VELOR::OpenPrimitiveByLocator(locator, &id);
  if (status != oSUCCESS) return status;
  // The engines do not look at OpenJoint's result, so a failed enable would be told to nobody; the
  // slot is bound all the same.
  (void)VELOR::EnableJointGain(id);
  // Bind the slot first: the gain reset below must reach the joint's own primitive.
  VectorItemInfo* item = Item(joint);
  item->dataType = vec::kCommandDataTypeJoint;
  item->primitiveID = id;
  item->numFrames = frames;
  return SetGain(joint, 0, 0, 0, kShiftP, kShiftI, kShiftD);
}

// The joint comes from the engine's own joint list, so one outside the vector is a fault of the
// engine. A buffer without a vector (it could not be made) has nothing to write into.
void JointCommandBuffer::SetJointValue(int32_t joint, int32_t frame, int32_t angle) {
  if (region_ == nullptr) return;
  QBX_OBJECT_DEMAND(joint >= 0 && joint < numJoints_);
  if (frame < 0 || frame >= maxFrames_) return;
  VectorItemInfo* item = Item(joint);
  vec::ItemFrames<OCommandFrame>(region_->Base(), *item)[frame].value = angle;
}

void JointCommandBuffer::SetJointValue(int32_t joint, int32_t frame, int32_t angle, uint8_t p,
                                       uint8_t i, uint8_t d) {
  if (region_ == nullptr) return;
  SetJointValue(joint, frame, angle);
  // A refused gain leaves the mirror as it was, so the next frame asks again.
  if (!gains_->Matches(joint, p, i, d)) (void)SetGain(joint, p, i, d, kShiftP, kShiftI, kShiftD);
}

OStatus JointCommandBuffer::SetGain(int32_t joint, uint16_t p, uint16_t i, uint16_t d,
                                    uint16_t shiftP, uint16_t shiftI, uint16_t shiftD) {
  if (joint < 0 || joint >= numJoints_) return oINVALID_ARG;
  const OStatus status = VELOR::SetJointGain(PrimitiveID(joint), p, i, d, shiftP, shiftI, shiftD);
  // The mirror follows the platform: a refused request leaves the joint's gains as they were, so
  // the next frame asks again.
  if (status == oSUCCESS) gains_->Store(joint, p, i, d);
  return status;
}

void JointCommandBuffer::SetFrameCount(int32_t count) {
  for (int32_t j = 0; j < numJoints_; ++j) Item(j)->numFrames = count;
}

OStatus JointCommandBuffer::Send(OSubject* subject) {
  if (region_ == nullptr) return oFAIL;
  return subject->SetData(region_);
}

int32_t JointCommandBuffer::PrimitiveID(int32_t joint) const {
  if (joint < 0 || joint >= numJoints_) return -1;
  return Item(joint)->primitiveID;
}

bool JointCommandBuffer::IsFree() const {
  return region_ != nullptr && region_->NumberOfReference() == 1;
}
