#include "host/common/shm_channel.h"

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "host/common/memory_fault.h"
#include "host/common/posix_call.h"
#include "host/common/sealed_memory.h"

namespace host {
namespace {

using Word = std::atomic_ref<uint32_t>;
using Position = std::atomic_ref<uint64_t>;
static_assert(Word::is_always_lock_free && Position::is_always_lock_free);

// How long a side sleeps before it asks the socket whether the peer is still there. The kernel
// looks often, so that a crashed object is noticed at once; an object only needs to notice a
// kernel that died without closing its channels.
constexpr long kMakerCheckNs = 10'000'000;
constexpr long kAdopterCheckNs = 100'000'000;

int FutexWait(uint32_t* word, uint32_t seen, long ns) {
  timespec timeout{ns / 1000000000, ns % 1000000000};
  // A timeout or a word that has changed already is the ordinary outcome.
  return static_cast<int>(
      QBX_POSIX_TRY(syscall(SYS_futex, word, FUTEX_WAIT, seen, &timeout, nullptr, 0)));
}

void FutexWake(uint32_t* word) {
  QBX_POSIX_CALL(syscall(SYS_futex, word, FUTEX_WAKE, 1, nullptr, nullptr, 0));
}

uint64_t MonotonicNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

size_t Padded(size_t n) { return (n + 7) & ~size_t{7}; }

class ShmChannel final : public Channel {
 public:
  ShmChannel(std::unique_ptr<SocketChannel> socket, uint8_t* base, bool maker, int watch)
      : socket_(std::move(socket)),
        base_(base),
        watch_(watch),
        out_(reinterpret_cast<RingControl*>(base) + (maker ? 0 : 1)),
        in_(reinterpret_cast<RingControl*>(base) + (maker ? 1 : 0)),
        outBytes_(base + kRingsOffset + (maker ? 0 : kRingBytes)),
        inBytes_(base + kRingsOffset + (maker ? kRingBytes : 0)),
        checkNs_(maker ? kMakerCheckNs : kAdopterCheckNs),
        maker_(maker),
        written_(Position(out_->head).load()),
        read_(Position(in_->tail).load()),
        owner_(getpid()) {}

  ~ShmChannel() override {
    // The socket goes first: a peer that finds the rings closed while this side's socket is still
    // there takes it as a fault (Fault).
    socket_.reset();
    // Only the process that holds the channel closes it for the peer; a forked copy that goes
    // away leaves it open (the socket's hang-up counts every copy too).
    for (RingControl* ring : {out_, in_}) {
      if (getpid() != owner_) continue;
      Word(ring->closed).store(1);
      Ring(ring->dataBell, ring->dataWaiting);
      Ring(ring->spaceBell, ring->spaceWaiting);
    }
    UnwatchSharedMemory(watch_);
    QBX_POSIX_CALL(munmap(base_, kRingsSize));
  }

  void SetSendLimit(int limitMs) override {
    sendLimitNs_ = int64_t{limitMs} * 1000000;
    socket_->SetSendLimit(limitMs);
  }

  bool PeerGone() const override { return Gone() || socket_->PeerGone(); }

  void WatchProcess(pid_t pid) override { socket_->WatchProcess(pid); }

  // Rings cut short under this process read as zeros: whatever that broke, the cut is why.
  std::string Fault() const override {
    if (SharedMemoryCut(watch_)) return "its rings' memory file was cut short";
    return fault_.empty() && ClosedByPeer() ? kClosedByPeer : fault_;
  }

  bool Send(const void* head, size_t headSize, const void* body, size_t bodySize, int fd) override {
    return Write(head, headSize, body, bodySize, fd, true);
  }

  bool Post(const void* head, size_t headSize, const void* body, size_t bodySize) override {
    return Write(head, headSize, body, bodySize, -1, false);
  }

  long Receive(void* buffer, size_t capacity, int* fd) override {
    if (fd) *fd = -1;
    uint64_t head = 0;
    auto arrived = [&] {
      head = Position(in_->head).load(std::memory_order_acquire);
      return head != read_;
    };
    if (Wait(in_->dataBell, in_->dataWaiting, arrived, -1) != Woken::kReady) {
      return ClosedByPeer() ? Broken(kClosedByPeer) : 0;
    }
    RingFrame frame;
    uint64_t available = head - read_;
    if (head < read_) {
      return Broken("ring head " + std::to_string(read_ - head) + " bytes behind what was read");
    }
    if (available > kRingBytes || available < sizeof frame) {
      return Broken("ring head " + std::to_string(available) + " bytes ahead of what was read, " +
                    (available < sizeof frame
                         ? "less than a frame (8)"
                         : "more than the ring holds (" + std::to_string(kRingBytes) + ")"));
    }
    Get(read_, &frame, sizeof frame);
    size_t total = sizeof frame + Padded(frame.size);
    if (frame.size == 0) return Broken("empty frame");
    if (frame.size > kMaxPacket) {
      return Broken("frame of " + std::to_string(frame.size) +
                    " bytes, more than the largest packet (" + std::to_string(kMaxPacket) + ")");
    }
    if (total > available) {
      return Broken("frame of " + std::to_string(frame.size) + " bytes runs past the " +
                    std::to_string(available) + " bytes written");
    }
    long result = frame.size <= capacity ? static_cast<long>(frame.size) : -1;
    if (result > 0) Get(read_ + sizeof frame, buffer, frame.size);
    if (frame.flags & kFramePassesFd) {
      // The sender passed the descriptor before it published the frame: its marker is there
      // already. It comes through the socket's one path for descriptors, which closes every one
      // beyond the first and breaks the socket when more came than it makes room for; one this
      // process had no room for is dropped by the system, and the packet arrives without it.
      char marker;
      int passed = -1;
      if (socket_->ReceiveNow(&marker, sizeof marker, &passed) != 1) {
        if (passed != -1) QBX_POSIX_CALL(close(passed));
        std::string why = socket_->Fault();
        return Broken(why.empty() ? "frame announces a descriptor that never came" : why);
      }
      if (fd && result >= 0)
        *fd = passed;
      else if (passed != -1)
        QBX_POSIX_CALL(close(passed));
    }
    read_ += total;
    Position(in_->tail).store(read_, std::memory_order_release);
    Ring(in_->spaceBell, in_->spaceWaiting);
    return result;
  }

  bool WaitForPacket(int timeoutMs) override {
    auto arrived = [&] { return Position(in_->head).load(std::memory_order_acquire) != read_; };
    int64_t limitNs = int64_t{timeoutMs > 0 ? timeoutMs : 0} * 1000000;
    return Wait(in_->dataBell, in_->dataWaiting, arrived, limitNs) != Woken::kTimeUp;
  }

 private:
  enum class Woken { kReady, kGone, kTimeUp };

  // Writes one packet into the outgoing ring; rings the peer's doorbell when `wake` is set.
  bool Write(const void* head, size_t headSize, const void* body, size_t bodySize, int fd,
             bool wake) {
    if (!FitsPacket(headSize, bodySize)) return false;
    size_t size = headSize + bodySize;
    size_t total = sizeof(RingFrame) + Padded(size);
    // The descriptor goes first, so it is there when the receiver reads the frame.
    char marker = 0;
    if (fd != -1 && !socket_->Send(&marker, 1, nullptr, 0, fd)) return false;
    bool impossible = false;
    uint64_t tail = 0;
    auto room = [&] {
      tail = Position(out_->tail).load(std::memory_order_acquire);
      impossible = tail > written_ || written_ - tail > kRingBytes;
      return impossible || written_ - tail <= kRingBytes - total;
    };
    // Posted packets may wait unannounced: a full ring rings the peer so that it drains.
    if (!room()) Ring(out_->dataBell, out_->dataWaiting);
    if (Wait(out_->spaceBell, out_->spaceWaiting, room, sendLimitNs_) != Woken::kReady) {
      return false;
    }
    if (impossible) {
      return Broken(tail > written_ ? "ring tail " + std::to_string(tail - written_) +
                                          " bytes beyond what was written"
                                    : "ring tail " + std::to_string(written_ - tail) +
                                          " bytes behind what was written, more than the ring "
                                          "holds (" +
                                          std::to_string(kRingBytes) + ")") != 0;
    }
    RingFrame frame{static_cast<uint32_t>(size), fd != -1 ? kFramePassesFd : 0};
    Put(written_, &frame, sizeof frame);
    Put(written_ + sizeof frame, head, headSize);
    Put(written_ + sizeof frame + headSize, body, bodySize);
    written_ += total;
    Position(out_->head).store(written_, std::memory_order_release);
    if (wake) Ring(out_->dataBell, out_->dataWaiting);
    return true;
  }

  // Wakes the other side if it sleeps on this bell. Pairs with Wait: the position was published
  // before the fence, and the sleeper announced itself before looking at the position. The ringer
  // takes the announcement down itself, so that further packets sent before the woken side gets
  // the CPU (on one CPU it runs only once this side sleeps) ring no bell: one wake per sleep.
  static void Ring(uint32_t& bell, uint32_t& waiting) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (Word(waiting).load(std::memory_order_relaxed) == 0) return;
    if (Word(waiting).exchange(0) == 0) return;
    Word(bell).fetch_add(1);
    FutexWake(&bell);
  }

  // The kernel's end closes the rings only as it lets go of the channel, and an object's end
  // never does while its process runs (a process ends without closing them; an end that is let go
  // of closes its socket first). So rings closed while the object's socket is still there were
  // closed by the object, which then holds a channel nobody can talk through.
  static constexpr const char* kClosedByPeer = "closed its ring";
  bool ClosedByPeer() const {
    if (!maker_ || gone_) return false;
    const bool closed = Word(in_->closed).load() != 0 || Word(out_->closed).load() != 0;
    return closed && !socket_->PeerGone();
  }

  bool Gone() const {
    return gone_ || SharedMemoryCut(watch_) || Word(in_->closed).load() != 0 ||
           Word(out_->closed).load() != 0;
  }

  // Sleeps until ready() holds, the channel is closed or the peer's socket hung up, or limitNs
  // (-1: no limit) has passed. The clock is not read while the waits end as they should: a wait
  // that timed out lasted at least what it asked for, and one woken with the packet or room there
  // ends the wait. Only a wake that brought nothing (a peer that rings without writing, or a
  // spurious one) starts the clock, the time asleep before it counted as none: the limit may then
  // run over by at most one check.
  template <typename Ready>
  Woken Wait(uint32_t& bell, uint32_t& waiting, Ready ready, int64_t limitNs) {
    int64_t leftNs = limitNs;
    uint64_t clockNs = 0;  // when leftNs was last brought up to date by the clock; 0: not read
    for (;;) {
      if (ready()) return Woken::kReady;
      if (Gone()) return ready() ? Woken::kReady : Woken::kGone;
      if (clockNs != 0) {
        const uint64_t now = MonotonicNs();
        leftNs -= static_cast<int64_t>(now - clockNs);
        clockNs = now;
      }
      if (limitNs >= 0 && leftNs <= 0) return Woken::kTimeUp;
      const long sleepNs =
          limitNs < 0 ? checkNs_ : static_cast<long>(std::min<int64_t>(checkNs_, leftNs));
      switch (Sleep(bell, waiting, ready, sleepNs)) {
        case Slept::kNot: break;
        case Slept::kTimedOut:
          if (clockNs == 0) leftNs -= sleepNs;
          if (socket_->PeerGone()) gone_ = true;
          break;
        case Slept::kWoken:
          if (limitNs >= 0 && clockNs == 0 && !ready()) clockNs = MonotonicNs();
          break;
      }
    }
  }

  enum class Slept { kNot, kTimedOut, kWoken };

  // Announces the sleep, then looks at the ring once more before it sleeps: a ringer that
  // published before the announcement is seen here, one that published after sees the
  // announcement (both sides fence between their store and their load) and rings.
  template <typename Ready>
  Slept Sleep(uint32_t& bell, uint32_t& waiting, Ready& ready, long sleepNs) {
    const uint32_t seen = Word(bell).load();
    Word(waiting).store(1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    Slept slept = Slept::kNot;
    if (!ready() && !Gone()) {
      const bool timedOut = FutexWait(&bell, seen, sleepNs) == -1 && errno == ETIMEDOUT;
      slept = timedOut ? Slept::kTimedOut : Slept::kWoken;
    }
    Word(waiting).store(0);
    return slept;
  }

  void Put(uint64_t at, const void* bytes, size_t n) {
    size_t offset = at % kRingBytes;
    size_t first = std::min(n, kRingBytes - offset);
    if (n == 0) return;
    std::memcpy(outBytes_ + offset, bytes, first);
    std::memcpy(outBytes_, static_cast<const uint8_t*>(bytes) + first, n - first);
  }

  void Get(uint64_t at, void* bytes, size_t n) const {
    size_t offset = at % kRingBytes;
    size_t first = std::min(n, kRingBytes - offset);
    std::memcpy(bytes, inBytes_ + offset, first);
    std::memcpy(static_cast<uint8_t*>(bytes) + first, inBytes_, n - first);
  }

  // The peer wrote positions or a frame that cannot be: treat it as gone, and keep why.
  long Broken(std::string why) {
    if (fault_.empty()) fault_ = std::move(why);
    Word(in_->closed).store(1);
    return 0;
  }

  std::unique_ptr<SocketChannel> socket_;
  uint8_t* base_;
  int watch_;  // of the kernel's mapping (memory_fault.h); -1 elsewhere
  RingControl* out_;
  RingControl* in_;
  uint8_t* outBytes_;
  const uint8_t* inBytes_;
  long checkNs_;
  bool maker_;                // the kernel's end
  uint64_t written_;          // our own copy of out_->head: the peer cannot move it
  uint64_t read_;             // our own copy of in_->tail
  bool gone_ = false;         // the peer's socket hung up
  int64_t sendLimitNs_ = -1;  // longest wait for room in the outgoing ring; -1: none
  pid_t owner_;
  std::string fault_;  // why the peer broke the channel, if it did
};

}  // namespace

int MakeRingsMemory() { return MakeSealedMemory("qbx-rings", kRingsSize); }

std::unique_ptr<Channel> MapShmChannel(std::unique_ptr<SocketChannel> socket, int ringsFd,
                                       bool maker) {
  struct stat info;
  if (QBX_POSIX_CALL(fstat(ringsFd, &info)) != 0 ||
      static_cast<size_t>(info.st_size) < kRingsSize) {
    QBX_POSIX_CALL(close(ringsFd));
    return nullptr;
  }
  void* base = QBX_POSIX_CALL_FAILS_AS(
      mmap(nullptr, kRingsSize, PROT_READ | PROT_WRITE, MAP_SHARED, ringsFd, 0), MAP_FAILED);
  QBX_POSIX_CALL(close(ringsFd));
  if (base == MAP_FAILED) return nullptr;
  const int watch = WatchSharedMemory(base, kRingsSize, SharedMemoryKind::kRings, 0);
  return std::make_unique<ShmChannel>(std::move(socket), static_cast<uint8_t*>(base), maker, watch);
}

}  // namespace host
