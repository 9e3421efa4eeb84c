// fs_client: a test object that works on files of "/FC" through the file system client when it
// starts, and prints each result on its console with the selectors its requests went to.
#include <cstring>
#include <string>

#include "host/testobjects/call_spy/call_spy.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"
#include "services/libc/stdio.h"
#include "services/libc/syscalls.h"
#include "services/ofs/ofs.h"

namespace {

// Runs a fixed script of file operations inside DoStart, first through OFS and its proxy, then
// through the C library's calls in CLibrary. The steps build on one another: a file is written,
// read back, renamed and removed by name, so moving one changes what later lines print. The
// helpers Show, CShow and ListDirectory each end by taking the spy's record, which ties the
// printed selectors to the step just done. A failed step doesn't stop the script; it only shows in
// the output.
class FsClient : public OObject {
 public:
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    host::testobjects::CallSpy::Watch("FileSystemManager");
    OFSProxy& fs = *OFS::FileSystem();
    int d = OFS::open("/FC/TEST/NEW.TXT", ofs::kWrite | ofs::kCreate);
    Show("open for writing", d);
    // 11 is the text's length without its terminating zero.
    Show("write", OFS::write(d, "hello robot", 11));
    Show("close", OFS::close(d));
    d = OFS::open("/FC/TEST/NEW.TXT", ofs::kRead);
    Show("open for reading", d);
    char text[32] = {};
    // Reading at most 31 of the 32 zeroed bytes leaves a terminator for the %s below.
    Show("read", OFS::read(d, text, sizeof text - 1));
    ConsolePrintf("text '%s'\n", text);
    Show("lseek", OFS::lseek(d, 6, 0));
    // The second read brings only the 5 bytes from offset 6; without clearing, the old tail would
    // stay and print "robot robot" instead of "robot".
    std::memset(text, 0, sizeof text);
    Show("read after seek", OFS::read(d, text, sizeof text - 1));
    ConsolePrintf("text '%s'\n", text);
    Show("close", OFS::close(d));
    struct OFS::stat st {};
    Show("stat", OFS::stat("/FC/TEST/NEW.TXT", &st));
    ConsolePrintf("size %u dir %u\n", st.size, st.isDir);
    Show("mkdir", OFS::mkdir("/FC/TEST/SUB"));
    ListDirectory("/FC/TEST");
    Show("rename", fs.rename("/FC/TEST/NEW.TXT", "/FC/TEST/OLD.TXT"));
    ListDirectory("/FC/TEST");
    Show("unlink", fs.unlink("/FC/TEST/OLD.TXT"));
    Show("unlink again", fs.unlink("/FC/TEST/OLD.TXT"));
    Show("rmdir", fs.rmdir("/FC/TEST/SUB"));
    Show("open outside the medium", OFS::open("/FC/../outside.txt", ofs::kRead));
    Show("open with a blank", OFS::open("/FC/A B", ofs::kRead));
    Show("close a stranger's descriptor", OFS::close(77));
    const int unused = fs.unusedsize("/FC");
    // The free space depends on the medium, so only the comparison is printed: 1 when it is not
    // negative.
    Show("unusedsize is not negative", unused >= 0);
    // One buffer serves as both request and answer; the status is then copied out of its first
    // four bytes.
    uint8_t record[256] = {};
    Show("fcntl", fs.fcntl(record, record));
    int32_t status;
    std::memcpy(&status, record, sizeof status);
    ConsolePrintf("fcntl status %d\n", status);
    CLibrary();
    return oSUCCESS;
  }

 private:
  // The same medium through the C library's calls: descriptors 3 and up, errors in errno.
  static void CLibrary() {
    int d = rtsys_open("/FC/TEST/C.TXT", 2 | kRtsysCreate | kRtsysTruncate, 0);
    CShow("c open", d);
    CShow("c write", rtsys_write(d, "line one\nline two\n", 18));
    // Offset 5 skips "line " so the three bytes read next are "one".
    CShow("c lseek", rtsys_lseek(d, 5, 0));
    char text[16] = {};
    CShow("c read", rtsys_read(d, text, 3));
    ConsolePrintf("c text '%s'\n", text);
    RtsysStat st{};
    CShow("c fstat", rtsys_fstat(d, &st));
    ConsolePrintf("c size %u mode %u blocks %u\n", st.st_size, st.st_mode, st.st_blocks);
    CShow("c close", rtsys_close(d));
    CShow("c fstat closed", rtsys_fstat(d, &st));
    CShow("c open missing", rtsys_open("/FC/TEST/NONE.TXT", 0, 0));
    CShow("c open outside", rtsys_open("/FC/../outside.txt", 0, 0));
    // C.TXT exists by now, so creating it exclusively has to be refused.
    CShow("c open exclusive", rtsys_open("/FC/TEST/C.TXT", 1 | kRtsysCreate | kRtsysExclusive, 0));
    std::FILE* f = rtsys_fopen("/FC/TEST/C.TXT", "r");
    char line[32] = {};
    while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr)
      ConsolePrintf("c line %s", line);
    if (f != nullptr) std::fclose(f);
    // One Take after fclose gathers the selectors of the whole stdio pass, from open to close.
    ConsolePrintf("c stdio, selectors:%s\n", host::testobjects::CallSpy::Take().c_str());
    CShow("c unlink", OFS::FileSystem()->unlink("/FC/TEST/C.TXT"));
  }
  // errno keeps its value after a success, so it is printed as 0 unless the result is negative.
  static void CShow(const char* what, long result) {
    ConsolePrintf("%s -> %ld errno %d, selectors:%s\n", what, result, result < 0 ? rtsys_errno : 0,
                  host::testobjects::CallSpy::Take().c_str());
  }
  static void Show(const char* what, long result) {
    ConsolePrintf("%s -> %ld error %d, selectors:%s\n", what, result,
                  static_cast<int>(OFS::LastErrNo()), host::testobjects::CallSpy::Take().c_str());
  }
  // Takes the spy's record once, after closedir, so one line covers the whole listing.
  static void ListDirectory(const char* name) {
    OFS::DIR* dir = OFS::opendir(name);
    std::string names;
    while (OFS::dirent* e = OFS::readdir(dir)) names += std::string(" ") + e->name;
    (void)OFS::closedir(dir);
    ConsolePrintf("%s:%s, selectors:%s\n", name, names.c_str(),
                  host::testobjects::CallSpy::Take().c_str());
  }
};

FsClient theClient;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theClient),
    {kEntryTableEnd, &ObjectStartup},
};
