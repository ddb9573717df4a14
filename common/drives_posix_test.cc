#include "common/drives_posix.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

namespace bbs {
namespace {

// A mount table as a container host shows it: the board's disk, a second
// disk, a bind mount of part of the first, the same device mounted twice,
// pseudo file systems and an overlay.
constexpr char kMountInfo[] =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw,size=123k\n"
    "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
    "29 28 0:26 / /tmp rw - tmpfs tmpfs rw\n"
    "30 28 8:17 / /srv/files rw,relatime shared:5 - xfs /dev/sdb1 rw\n"
    "31 28 254:0 /home/bbs /mnt/bind rw - ext4 /dev/vda rw\n"
    "32 28 8:17 / /mnt/again rw - xfs /dev/sdb1 rw\n"
    "33 28 7:0 / /snap/core rw - squashfs /dev/loop0 ro\n"
    "34 28 8:33 / /media/My\\040Disk rw - vfat /dev/sdc1 rw\n"
    "35 28 0:40 / /var/lib/docker/x rw - overlay overlay rw\n"
    "36 28 0:41 / /net rw - nfs server:/export rw\n"
    "garbage line\n";

TEST(DrivesPosixTest, ParsesTheMountTable) {
  const std::vector<MountEntry> table = parseMountTable(kMountInfo);
  ASSERT_EQ(table.size(), 11u);
  EXPECT_EQ(table[2].device, "254:0");
  EXPECT_EQ(table[2].mountPoint, "/");
  EXPECT_EQ(table[2].type, "ext4");
  EXPECT_EQ(table[2].source, "/dev/vda");
  EXPECT_EQ(table[4].type, "xfs");  // after the optional shared:5 field
  EXPECT_EQ(table[5].root, "/home/bbs");
  EXPECT_EQ(table[8].mountPoint, "/media/My Disk");
}

TEST(DrivesPosixTest, OtherDrivesAreDisksInTableOrderEachOnce) {
  const std::vector<MountEntry> table = parseMountTable(kMountInfo);
  EXPECT_EQ(otherDriveMountPoints(table, "254:0"),
            (std::vector<std::string>{"/srv/files", "/media/My Disk"}));
  // A board on a pseudo file system: every disk becomes another drive.
  EXPECT_EQ(otherDriveMountPoints(table, "0:26"),
            (std::vector<std::string>{"/", "/srv/files", "/media/My Disk"}));
}

TEST(DrivesPosixTest, CIsTheDiskOfTheCurrentDirectory) {
  const std::vector<DriveSpace> drives = surveyHostDrives(".");
  ASSERT_FALSE(drives.empty());
  struct statvfs here {};
  ASSERT_EQ(::statvfs(".", &here), 0);
  EXPECT_EQ(drives[0].size,
            static_cast<uint64_t>(here.f_blocks) * here.f_frsize);
  // Free space moves while the tests write; a few megabytes either way.
  const uint64_t free = static_cast<uint64_t>(here.f_bavail) * here.f_frsize;
  const uint64_t slack = 64ull << 20;
  EXPECT_LE(drives[0].free, free + slack);
  EXPECT_GE(drives[0].free + slack, free);
}

}  // namespace
}  // namespace bbs
