// Runs the built gaugebar on boards beside real disks: sparse loop images
// with ext4 and btrfs, mounted whole, as subvolumes and over one another.
// Mounting needs root and loop devices; without them each test is skipped
// with the reason. Everything is mounted in a mount namespace of the test's
// own, so nothing is seen outside it, and the guard unmounts, detaches and
// removes it all however a test ends.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "common/board/testing/board_bytes.h"
#include "common/testing/scratch_board.h"

namespace bulletin {
namespace {

namespace fs = std::filesystem;
using bbs::testing::readFile;
using bbs::testing::runProgram;
using bbs::testing::writeFile;

// Why this process cannot mount loop images; empty when it can. The first
// call moves the process into a private mount namespace.
std::string whyNoMounts() {
  static const std::string reason = [] {
    if (::geteuid() != 0) return std::string("mounting disk images needs root");
    if (!fs::exists("/dev/loop-control")) {
      return std::string("no loop devices (/dev/loop-control)");
    }
    if (::unshare(CLONE_NEWNS) != 0) {
      return "no mount namespace of our own: " +
             std::string(std::strerror(errno));
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return "mounts cannot be made private: " +
             std::string(std::strerror(errno));
    }
    return std::string();
  }();
  return reason;
}

// A folder under /tmp holding disk images and the mounts made from them,
// all undone when it goes.
class Disks {
 public:
  Disks() {
    std::string pattern = "/tmp/gaugebar-disks-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
  }
  ~Disks() {
    for (auto mountPoint = mounted_.rbegin(); mountPoint != mounted_.rend();
         ++mountPoint) {
      if (::umount(mountPoint->c_str()) != 0) {
        ::umount2(mountPoint->c_str(), MNT_DETACH);
      }
    }
    for (const std::string& device : loopDevices_) {
      run("losetup -d " + device);
    }
    if (!folder_.empty()) run("rm -rf --one-file-system '" + folder_ + "'");
  }

  std::string operator/(const std::string& relative) const {
    return folder_ + "/" + relative;
  }

  // Makes a sparse image of `size` (as truncate takes it) with file system
  // `type`, and attaches it to a loop device, whose path it returns; on a
  // failure, empty with `why` set.
  std::string makeDisk(const std::string& name, const std::string& size,
                       const std::string& type, std::string* why) {
    if (folder_.empty()) {
      *why = "cannot make a folder under /tmp";
      return "";
    }
    const std::string image = *this / (name + ".img");
    const std::string format =
        type == "btrfs" ? "mkfs.btrfs -q -f " : "mkfs." + type + " -q -F ";
    *why = run("truncate -s " + size + " '" + image + "'");
    if (why->empty()) *why = run(format + "'" + image + "'");
    std::string device;
    if (why->empty()) {
      *why = run("losetup --find --show '" + image + "'", &device);
    }
    if (!why->empty()) return "";
    device = device.substr(0, device.find('\n'));
    loopDevices_.push_back(device);
    return device;
  }

  // Mounts `device` on `mountPoint`, made first, with mount's `options`;
  // empty or why not.
  std::string mount(const std::string& device, const std::string& mountPoint,
                    const std::string& options = "") {
    fs::create_directories(mountPoint);
    const std::string why =
        run("mount " + (options.empty() ? "" : "-o " + options + " ") + device +
            " '" + mountPoint + "'");
    if (why.empty()) mounted_.push_back(mountPoint);
    return why;
  }

  // Runs a shell command; empty when it succeeded, else the command and its
  // output. `output` receives standard output.
  std::string run(const std::string& command, std::string* output = nullptr) {
    const std::string log = folder_.empty() ? "/dev/null" : *this / "log";
    const int status = std::system((command + " >'" + log + "' 2>&1").c_str());
    const std::string said = folder_.empty() ? "" : readFile(log);
    if (output != nullptr) *output = said;
    if (status == 0) return "";
    return command + ": " + said;
  }

 private:
  std::string folder_;
  std::vector<std::string> loopDevices_;
  std::vector<std::string> mounted_;
};

// Size and free space in kilobytes as df shows them.
struct Kilobytes {
  uint64_t size = 0;
  uint64_t free = 0;
};

Kilobytes spaceOf(const std::string& path) {
  struct statvfs info {};
  EXPECT_EQ(::statvfs(path.c_str(), &info), 0) << path;
  return {static_cast<uint64_t>(info.f_blocks) * info.f_frsize / 1024,
          static_cast<uint64_t>(info.f_bavail) * info.f_frsize / 1024};
}

// One drive line of the plain bulletin.
struct DriveLine {
  char letter = 0;
  std::string figures;  // everything after the frame
  uint64_t size = 0;
  std::string text;
};

// A board laid out as under an emulator, C:\TG with its bulletin directory
// C:\TG\BULLETIN\, whose host folder C lies in `folder`.
std::string makeBoard(const std::string& folder) {
  bbs::testing::makeDirectories(folder + "/C/TG/BULLETIN");
  bbs::testing::makeDirectories(folder + "/C/TG/DATA");
  writeFile(folder + "/C/TG/STATUS.DAT",
            bbs::testing::rawStatus({.dataDirectory = "C:\\TG\\DATA\\",
                                     .bulletinDirectory = "C:\\TG\\BULLETIN\\",
                                     .activeUserCount = 1}));
  return folder + "/C/TG";
}

// Runs gaugebar 5 on the board and gives the drive lines of BULLET5.MSG.
std::vector<DriveLine> driveLines(const std::string& board) {
  const bbs::testing::ProgramRun run = runProgram(GAUGEBAR_PATH, {"5"}, board);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.output, "");
  const std::string plain = readFile(board + "/BULLETIN/BULLET5.MSG");
  std::vector<DriveLine> drives;
  const std::regex driveLine("    ([C-Z]): \xBA[\xFE\xFA]{50}\xBA(.*)");
  const std::regex figures(" *([0-9]+) +[0-9]+");
  size_t start = 0;
  for (size_t end; (end = plain.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    const std::string line = plain.substr(start, end - start);
    std::smatch parts;
    if (!std::regex_match(line, parts, driveLine)) continue;
    DriveLine drive{parts[1].str()[0], parts[2].str(), 0, line};
    std::smatch numbers;
    if (std::regex_match(drive.figures, numbers, figures)) {
      drive.size = std::stoull(numbers[1].str());
    }
    drives.push_back(drive);
  }
  // The letters run C:, D:, ... with no gap.
  for (size_t i = 0; i < drives.size(); ++i) {
    EXPECT_EQ(drives[i].letter, static_cast<char>('C' + i)) << drives[i].text;
  }
  return drives;
}

int countOfSize(const std::vector<DriveLine>& drives, uint64_t size) {
  int count = 0;
  for (const DriveLine& drive : drives) count += drive.size == size ? 1 : 0;
  return count;
}

class GaugebarDisksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = whyNoMounts();
    if (!why.empty()) GTEST_SKIP() << why;
    // The drives of the host as it is, before a test mounts anything, with
    // the board on the disk that holds /tmp.
    hostDrives = driveLines(makeBoard(disks / "host"));
    ASSERT_FALSE(hostDrives.empty());
  }

  // A new disk's loop device; empty with `whyNoDisk` set when this host
  // cannot make one.
  std::string disk(const std::string& name, const std::string& size,
                   const std::string& type) {
    return disks.makeDisk(name, size, type, &whyNoDisk);
  }

  Disks disks;
  std::vector<DriveLine> hostDrives;
  std::string whyNoDisk;
};

// Skips the test, with the reason, when a host tool cannot make or mount
// its disks (no mkfs.btrfs, a kernel without the file system).
#define SKIP_UNLESS_DONE(why)                              \
  if (const std::string reason = (why); !reason.empty()) { \
    GTEST_SKIP() << "cannot set up the disks: " << reason; \
  }

TEST_F(GaugebarDisksTest, FiguresOfABigDiskStayApart) {
  const std::string device = disk("big", "300G", "ext4");
  SKIP_UNLESS_DONE(whyNoDisk);
  SKIP_UNLESS_DONE(disks.mount(device, disks / "big"));
  const Kilobytes big = spaceOf(disks / "big");
  ASSERT_GE(big.free, 100'000'000u);  // 9 digits: wider than its 9 columns

  const std::vector<DriveLine> drives = driveLines(makeBoard(disks / "board"));
  ASSERT_EQ(drives.size(), hostDrives.size() + 1);
  ASSERT_EQ(countOfSize(drives, big.size), 1);
  for (const DriveLine& drive : drives) {
    if (drive.size != big.size) continue;
    EXPECT_EQ(drive.figures,
              std::to_string(big.size) + " " + std::to_string(big.free));
  }

  // With the board on the big disk, it is C:, and the totals, past 9
  // digits too, are kept apart as well.
  const std::string board = makeBoard(disks / "big");
  const std::vector<DriveLine> fromBig = driveLines(board);
  ASSERT_EQ(fromBig.size(), hostDrives.size() + 1);
  EXPECT_EQ(fromBig[0].size, big.size);
  EXPECT_EQ(countOfSize(fromBig, big.size), 1);
  const std::string plain = readFile(board + "/BULLETIN/BULLET5.MSG");
  const std::string frameEnd = "\xC8" + std::string(50, '\xCD') + "\xBC";
  const size_t totals = plain.find(frameEnd);
  ASSERT_NE(totals, std::string::npos);
  const size_t figures = totals + frameEnd.size();
  EXPECT_TRUE(std::regex_match(
      plain.substr(figures, plain.find("\r\n", figures) - figures),
      std::regex(" *[0-9]{9,} [0-9]{9,}")))
      << plain.substr(totals);
}

TEST_F(GaugebarDisksTest, BtrfsWholeAndAsASubvolumeIsOneDrive) {
  const std::string device = disk("pool", "2G", "btrfs");
  SKIP_UNLESS_DONE(whyNoDisk);
  SKIP_UNLESS_DONE(disks.mount(device, disks / "pool"));
  SKIP_UNLESS_DONE(
      disks.run("btrfs subvolume create '" + (disks / "pool/home") + "'"));
  SKIP_UNLESS_DONE(disks.mount(device, disks / "home", "subvol=home"));
  const uint64_t size = spaceOf(disks / "pool").size;
  ASSERT_EQ(spaceOf(disks / "home").size, size);

  // The board elsewhere: the pool is one more drive.
  const std::vector<DriveLine> elsewhere =
      driveLines(makeBoard(disks / "board"));
  EXPECT_EQ(elsewhere.size(), hostDrives.size() + 1);
  EXPECT_EQ(countOfSize(elsewhere, size), 1);

  // The board in the subvolume, or in the top level: the pool is C: and
  // nothing else, and the disk of /tmp takes its place among the others.
  for (const char* place : {"home", "pool"}) {
    const std::vector<DriveLine> onPool =
        driveLines(makeBoard(disks / (std::string(place) + "/bbs")));
    ASSERT_EQ(onPool.size(), hostDrives.size() + 1) << place;
    EXPECT_EQ(onPool[0].size, size) << place;
    EXPECT_EQ(countOfSize(onPool, size), 1) << place;
    EXPECT_EQ(countOfSize(onPool, hostDrives[0].size),
              countOfSize(hostDrives, hostDrives[0].size))
        << place;
  }
}

TEST_F(GaugebarDisksTest, ADiskMountedOverAnotherHidesIt) {
  const std::string under = disk("under", "1G", "ext4");
  SKIP_UNLESS_DONE(whyNoDisk);
  const std::string over = disk("over", "1536M", "ext4");
  SKIP_UNLESS_DONE(whyNoDisk);
  SKIP_UNLESS_DONE(disks.mount(under, disks / "stack"));
  const uint64_t underSize = spaceOf(disks / "stack").size;
  SKIP_UNLESS_DONE(disks.mount(over, disks / "stack"));
  const uint64_t overSize = spaceOf(disks / "stack").size;
  ASSERT_NE(underSize, overSize);

  // Only the disk on top is reachable: it is shown once, the one under it
  // not at all, and the totals hold each once.
  for (const char* place : {"board", "stack"}) {
    const std::vector<DriveLine> drives = driveLines(makeBoard(disks / place));
    ASSERT_EQ(drives.size(), hostDrives.size() + 1) << place;
    EXPECT_EQ(countOfSize(drives, overSize), 1) << place;
    EXPECT_EQ(countOfSize(drives, underSize), 0) << place;
    if (place == std::string("stack")) {
      EXPECT_EQ(drives[0].size, overSize);
    }
  }
}

}  // namespace
}  // namespace bulletin
