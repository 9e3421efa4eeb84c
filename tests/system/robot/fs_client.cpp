// fs_client: a test object that works on files of "/FC" through the file system client when it
// starts, and prints each result on its console.
#include <cstring>
#include <string>

#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"
#include "services/ofs/ofs.h"

namespace {

class FsClient : public OObject {
 public:
  // Runs all steps in order within the start call, each relying on the files and the position left
  // by earlier ones. It returns oSUCCESS whatever they yield, so a failure shows only in the
  // printed lines.
  OStatus DoStart(const OSystemEvent&) override {
    OFSProxy& fs = *OFS::FileSystem();
    int d = OFS::open("/FC/TEST/NEW.TXT", ofs::kWrite | ofs::kCreate);
    Show("open for writing", d);
    Show("write", OFS::write(d, "hello robot", 11));
    Show("close", OFS::close(d));
    d = OFS::open("/FC/TEST/NEW.TXT", ofs::kRead);
    char text[32] = {};
    // Reading at most 31 of the 32 zeroed bytes keeps a terminator for the "%s" below.
    Show("read", OFS::read(d, text, sizeof text - 1));
    ConsolePrintf("text '%s'\n", text);
    Show("lseek", OFS::lseek(d, 6, 0));
    // Without clearing, the five bytes read from offset 6 would overwrite only "hello", and the
    // buffer would print as "robot robot".
    std::memset(text, 0, sizeof text);
    Show("read after seek", OFS::read(d, text, sizeof text - 1));
    ConsolePrintf("text '%s'\n", text);
    Show("close", OFS::close(d));
    // The keyword struct is needed because the function OFS::stat hides the type of the same name.
    struct OFS::stat st {};
    Show("stat", OFS::stat("/FC/TEST/NEW.TXT", &st));
    ConsolePrintf("size %u dir %u\n", st.size, st.isDir);
    Show("mkdir", OFS::mkdir("/FC/TEST/SUB"));
    ListDirectory("/FC/TEST");
    Show("rename", fs.rename("/FC/TEST/NEW.TXT", "/FC/TEST/OLD.TXT"));
    ListDirectory("/FC/TEST");
    Show("unlink", fs.unlink("/FC/TEST/OLD.TXT"));
    // The name is already gone, so this fails, and the error it sets is still printed by the
    // successful rmdir after it.
    Show("unlink again", fs.unlink("/FC/TEST/OLD.TXT"));
    Show("rmdir", fs.rmdir("/FC/TEST/SUB"));
    Show("open outside the medium", OFS::open("/FC/../outside.txt", ofs::kRead));
    Show("open with a blank", OFS::open("/FC/A B", ofs::kRead));
    Show("close a stranger's descriptor", OFS::close(77));
    return oSUCCESS;
  }

 private:
  // The operation runs while the arguments are evaluated, before the body, so LastErrNo is read
  // after it.
  static void Show(const char* what, long result) {
    ConsolePrintf("%s -> %ld error %d\n", what, result, static_cast<int>(OFS::LastErrNo()));
  }
  static void ListDirectory(const char* name) {
    OFS::DIR* dir = OFS::opendir(name);
    // Names are copied into this string as they are read, so printing needs nothing from the
    // directory after closedir.
    std::string names;
    while (OFS::dirent* e = OFS::readdir(dir)) names += std::string(" ") + e->name;
    OFS::closedir(dir);
    ConsolePrintf("%s:%s\n", name, names.c_str());
  }
};

// Needs static storage because the entry table takes it as a template argument.
FsClient theClient;

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    {kSelectorInit, &LifeCycleEntry<theClient, LifeCycle::kInit>},
    {kSelectorStart, &LifeCycleEntry<theClient, LifeCycle::kStart>},
    {kSelectorStop, &LifeCycleEntry<theClient, LifeCycle::kStop>},
    {kSelectorDestroy, &LifeCycleEntry<theClient, LifeCycle::kDestroy>},
    {kEntryTableEnd, &ObjectStartup},
};

ObjectEntryFunction GetEntryBySelector(int) { return nullptr; }
