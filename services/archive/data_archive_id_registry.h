// ODataArchiveIDRegistry: which data archives are registered and which memory region holds each,
// as at most 32 (archive id, memory region id) pairs. The list lives in a plain region of its own
// from NewRegion, so a registry costs the process no heap; when NewRegion fails the registry has no
// list and every operation reports that.
#pragma once

#include <cstdint>

#include "runtime/types.h"
#include "services/vr/olist.h"

// An archive id is the address of the archive's table of contents.
using ODataArchiveID = unsigned long;
static_assert(sizeof(ODataArchiveID) >= sizeof(void*), "an archive id must hold an address");

template <typename A, typename B>
struct OPair {
  A first;
  B second;
};

inline constexpr int kArchiveRegistrySize = 32;

class ODataArchiveIDRegistry {
 public:
  using List = OList<OPair<unsigned long, unsigned int>, kArchiveRegistrySize>;

  ODataArchiveIDRegistry();   // logs "NewRegion() error" when the region cannot be had
  ~ODataArchiveIDRegistry();  // logs "DeleteRegion() error" when the region cannot be returned
  ODataArchiveIDRegistry(const ODataArchiveIDRegistry&) = delete;
  ODataArchiveIDRegistry& operator=(const ODataArchiveIDRegistry&) = delete;

  // 0 appended; 2 when there is no list or it already holds 32 pairs.
  [[nodiscard]] OStatus Register(ODataArchiveID id, unsigned int regionID);
  // 0 the first pair with the id removed; 2 no list; 6 the id is not registered.
  [[nodiscard]] OStatus Unregister(ODataArchiveID id);
  // The region id of the first pair with the id, or 0 (also when there is no list).
  unsigned int Find(ODataArchiveID id);
  // The number of pairs, or -1 when there is no list.
  int GetSize();

 private:
  List::Iterator Lookup(ODataArchiveID id);

  List* list_ = nullptr;
};
