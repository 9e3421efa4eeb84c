// The system objects an engine calls, for engine unit tests. The virtual robot opens every locator
// it is given to a new primitive id (1001, 1002, ...) unless the locator is listed as unknown, and
// records every Control request; the service manager takes every registration but those of the
// names it is told to refuse (status 6); the designed robot answers the design string. Installs
// itself on the fake kernel's Call hook.
#pragma once

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/proxies/service_manager_messages.h"
#include "services/dr/dr_records.h"
#include "services/velor/control_numbers.h"
#include "services/vr/vr_records.h"
#include "tests/support/fake_kernel.h"

namespace qbxtest {

struct ControlRecord {
  int32_t command;
  std::vector<uint8_t> data;
};

class FakePlatform {
 public:
  static constexpr OID kOid = 300;
  static constexpr OID kServiceManager = 10;
  static constexpr OID kDesignedRobot = 20;

  explicit FakePlatform(FakeKernel& kernel) {
    kernel.names["OVirtualRobot"] = OServiceEntry{kOid, 0};
    kernel.names["OServiceManager"] = OServiceEntry{kServiceManager, 0};
    kernel.names["ODesignedRobot"] = OServiceEntry{kDesignedRobot, 0};
    kernel.onCall = [this](OServiceEntry target, const std::vector<uint8_t>& request, void* reply,
                           size_t replySize) { return Answer(target, request, reply, replySize); };
  }

  std::set<std::string> unknownLocators;
  OStatus gainStatus = 0;  // what SetJointGain answers
  std::vector<std::string> opened;
  std::vector<ControlRecord> controls;
  std::vector<std::string> services;  // registered service names, in order
  std::set<std::string> refusedServices;
  std::string design = "QBX-110";
  OStatus designStatus = 0;

  // The gain records of the SetJointGain requests, as {id, p, i, d, shiftP, shiftI, shiftD}.
  std::vector<std::vector<int>> GainRequests() const {
    std::vector<std::vector<int>> out;
    for (const ControlRecord& c : controls) {
      if (c.command != velor::kSetJointGain) continue;
      OJointGainRecord g;
      std::memcpy(&g, c.data.data(), sizeof g);
      out.push_back(
          {g.primitiveID, g.value[0], g.value[1], g.value[2], g.value[3], g.value[4], g.value[5]});
    }
    return out;
  }

 private:
  OStatus Answer(OServiceEntry target, const std::vector<uint8_t>& request, void* reply,
                 size_t replySize) {
    if (target.oid == kServiceManager) return ServiceManager(request, reply, replySize);
    if (target.oid == kDesignedRobot) return DesignedRobot(reply, replySize);
    if (target.oid != kOid) return 2;
    if (target.selector == vr::kSelectorOpen) {
      vr::OpenRequest open;
      std::memcpy(&open, request.data(), sizeof open);
      vr::OpenReply answer{vr::kTypeOpenReply, 0, 0};
      if (unknownLocators.count(open.locator) != 0) {
        answer.status = 3;
      } else {
        opened.push_back(open.locator);
        answer.id = 1000 + static_cast<int32_t>(opened.size());
      }
      std::memcpy(reply, &answer, std::min(replySize, sizeof answer));
      return 0;
    }
    if (target.selector == vr::kSelectorControl) {
      OVRControlMessage control;
      std::memcpy(&control, request.data(), sizeof control);
      controls.push_back({control.command, {control.data, control.data + control.size}});
      control.status = control.command == velor::kSetJointGain ? gainStatus : 0;
      std::memcpy(reply, &control, std::min(replySize, sizeof control));
      return 0;
    }
    return 2;
  }

  OStatus ServiceManager(const std::vector<uint8_t>& request, void* reply, size_t replySize) {
    int32_t status = 0;
    if (request.size() == sizeof(ORegisterServiceEntryRequest)) {
      ORegisterServiceEntryRequest r;
      std::memcpy(&r, request.data(), sizeof r);
      services.push_back(r.name);
      if (refusedServices.count(r.name) != 0) status = 6;
    }
    const int32_t answer[2] = {2, status};
    std::memcpy(reply, answer, std::min(replySize, sizeof answer));
    return 0;
  }

  OStatus DesignedRobot(void* reply, size_t replySize) {
    dr::DesignReply answer{13, {}, designStatus};
    std::memcpy(answer.design, design.data(), std::min(design.size(), sizeof answer.design));
    std::memcpy(reply, &answer, std::min(replySize, sizeof answer));
    return 0;
  }
};

}  // namespace qbxtest
