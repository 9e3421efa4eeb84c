// Requests and replies of the file system protocol between the file system client in each object
// and the file system manager ("FileSystemManager"). One definition, used by both sides.
//
// File data and directory listings pass through the client's shared transfer region, which the
// client names in open and opendir; read and write use the region named by the client's last open.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ofs {

inline constexpr size_t kNameSize = 128;
inline constexpr uint32_t kTransferSize = 0x4000;

// The file system manager's entry of each operation.
inline constexpr int32_t kSelectorOpen = 1;
inline constexpr int32_t kSelectorClose = 2;
inline constexpr int32_t kSelectorRead = 3;
inline constexpr int32_t kSelectorWrite = 4;
inline constexpr int32_t kSelectorStat = 5;
inline constexpr int32_t kSelectorLseek = 6;
inline constexpr int32_t kSelectorOpendir = 7;
inline constexpr int32_t kSelectorMkdir = 8;
inline constexpr int32_t kSelectorRename = 9;
inline constexpr int32_t kSelectorRemove = 10;
inline constexpr int32_t kSelectorUnusedSize = 11;
inline constexpr int32_t kSelectorFcntl = 12;

// Open mode bits.
inline constexpr int32_t kAccessMask = 0x3;
inline constexpr int32_t kRead = 0;
inline constexpr int32_t kWrite = 1;
inline constexpr int32_t kReadWrite = 2;
inline constexpr int32_t kAppend = 0x8;
inline constexpr int32_t kCreate = 0x100;
inline constexpr int32_t kTruncate = 0x200;
inline constexpr int32_t kExclusive = 0x400;

struct OpenRequest {
  char name[kNameSize];
  int32_t mode;
  int32_t memID;
  uint32_t size;
};
static_assert(sizeof(OpenRequest) == 140);
static_assert(offsetof(OpenRequest, mode) == 128);
static_assert(offsetof(OpenRequest, memID) == 132);
static_assert(offsetof(OpenRequest, size) == 136);

struct OpenReply {
  int32_t status;
  int32_t descriptor;
};
static_assert(sizeof(OpenReply) == 8);
static_assert(offsetof(OpenReply, descriptor) == 4);

struct DescriptorRequest {  // close
  int32_t descriptor;
};
static_assert(sizeof(DescriptorRequest) == 4);

struct StatusOnlyReply {
  int32_t status;
};
static_assert(sizeof(StatusOnlyReply) == 4);

struct TransferRequest {  // read, write: {descriptor; 0; chunk length}
  int32_t descriptor;
  int32_t zero;
  uint32_t length;
};
static_assert(sizeof(TransferRequest) == 12);
static_assert(offsetof(TransferRequest, zero) == 4);
static_assert(offsetof(TransferRequest, length) == 8);

struct CountReply {  // read, write: {status; count}
  int32_t status;
  int32_t count;
};
static_assert(sizeof(CountReply) == 8);
static_assert(offsetof(CountReply, count) == 4);

struct NameRequest {  // stat, mkdir, unusedsize
  char name[kNameSize];
};
static_assert(sizeof(NameRequest) == 128);

struct StatRecord {
  uint32_t size;
  uint32_t word;
  uint8_t isDir;
  uint8_t pad[3];
};
static_assert(sizeof(StatRecord) == 12);
static_assert(offsetof(StatRecord, word) == 4);
static_assert(offsetof(StatRecord, isDir) == 8);

struct StatReply {
  int32_t status;
  StatRecord stat;
};
static_assert(sizeof(StatReply) == 16);
static_assert(offsetof(StatReply, stat) == 4);

struct LseekRequest {
  int32_t descriptor;
  int32_t offset;
  int32_t whence;
};
static_assert(sizeof(LseekRequest) == 12);
static_assert(offsetof(LseekRequest, offset) == 4);
static_assert(offsetof(LseekRequest, whence) == 8);

struct PositionReply {  // lseek, unusedsize
  int32_t status;
  int32_t value;
};
static_assert(sizeof(PositionReply) == 8);
static_assert(offsetof(PositionReply, value) == 4);

struct OpendirRequest {
  char name[kNameSize];
  int32_t memID;
  uint32_t size;
  int32_t zero[2];
};
static_assert(sizeof(OpendirRequest) == 144);
static_assert(offsetof(OpendirRequest, memID) == 128);
static_assert(offsetof(OpendirRequest, size) == 132);
static_assert(offsetof(OpendirRequest, zero) == 136);

struct OpendirReply {
  int32_t zero;
  int32_t status;
  int32_t count;
  int32_t zero2;
};
static_assert(sizeof(OpendirReply) == 16);
static_assert(offsetof(OpendirReply, status) == 4);
static_assert(offsetof(OpendirReply, count) == 8);
static_assert(offsetof(OpendirReply, zero2) == 12);

struct RenameRequest {
  char oldName[kNameSize];
  char newName[kNameSize];
};
static_assert(sizeof(RenameRequest) == 256);
static_assert(offsetof(RenameRequest, newName) == 128);

struct RemoveRequest {  // unlink (isDir 0), rmdir (isDir 1)
  char name[kNameSize];
  uint8_t isDir;
};
static_assert(sizeof(RemoveRequest) == 129);
static_assert(offsetof(RemoveRequest, isDir) == 128);

struct FcntlRecord {
  uint8_t bytes[256];
};
static_assert(sizeof(FcntlRecord) == 256);

// One directory entry as it lies in the transfer region.
struct DirEntry {
  int32_t word;
  char name[16];
  int32_t attributes;
};
static_assert(sizeof(DirEntry) == 24);
static_assert(offsetof(DirEntry, name) == 4);
static_assert(offsetof(DirEntry, attributes) == 20);

inline constexpr int32_t kAttrAllFour = 0xF;  // an entry with these bits is not repacked

}  // namespace ofs
