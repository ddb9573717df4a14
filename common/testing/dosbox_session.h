// DOSBox run headless beside the tests, as the board's emulator: started in
// the background on a board's configuration while a test works on the
// board from the host, or run to its end; and a probe that tells why it
// cannot run here. POSIX hosts, with Debian's dosbox found on PATH.
#ifndef COMMON_TESTING_DOSBOX_SESSION_H_
#define COMMON_TESTING_DOSBOX_SESSION_H_

#include <string>
#include <vector>

namespace bbs::testing {

// How DOSBox is started: each of `configurations` given with -conf, in
// order (none: DOSBox finds its own), in folder `folder` (the current one
// when empty), with no screen and no sound, its standard output and error
// into file `log`.
struct DosboxStart {
  std::vector<std::string> configurations;
  std::string log;
  std::string folder = "";
};

// One DOSBox, started when the object is made. One that still runs when
// the object goes is killed and waited for.
class DosboxSession {
 public:
  explicit DosboxSession(const DosboxStart& start);
  ~DosboxSession();
  DosboxSession(const DosboxSession&) = delete;
  DosboxSession& operator=(const DosboxSession&) = delete;

  // Waits at most `seconds` for DOSBox to end, and kills it then. Its exit
  // status, or -1 when it did not end by itself (or could not be started).
  int wait(int seconds = 60);
  // Its process number while it runs, as the host shows it.
  int processId() const { return processId_; }

 private:
  int processId_ = -1;
  int exitStatus_ = -1;
};

// The full path of the dosbox program found on PATH; empty when there is
// none.
std::string dosboxProgram();

// Runs DOSBox to its end, for at most a minute: whether it ended with
// status 0.
bool runDosbox(const DosboxStart& start);

// Why DOSBox cannot run here headless (it is not on PATH, or it does not
// start: with what it said), tried in scratch folder `scratch`, which it
// may fill; empty when it can.
std::string whyDosboxCannotRun(const std::string& scratch);

// Waits at most `seconds` for something to exist at `path`, looking every
// few milliseconds: whether it does.
bool waitForFile(const std::string& path, int seconds);

}  // namespace bbs::testing

#endif  // COMMON_TESTING_DOSBOX_SESSION_H_
