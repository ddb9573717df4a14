#include "common/host/drives_posix.h"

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
  EXPECT_EQ(table[2].id, "28");
  EXPECT_EQ(table[2].parentId, "1");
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
  EXPECT_EQ(otherDriveMountPoints(table, "/home/bbs/TG"),
            (std::vector<std::string>{"/srv/files", "/media/My Disk"}));
  // A board on a pseudo file system: every disk becomes another drive.
  EXPECT_EQ(otherDriveMountPoints(table, "/tmp/TG"),
            (std::vector<std::string>{"/", "/srv/files", "/media/My Disk"}));
  // Through a bind mount the board is still on the first disk.
  EXPECT_EQ(otherDriveMountPoints(table, "/mnt/bind/TG"),
            (std::vector<std::string>{"/srv/files", "/media/My Disk"}));
}

// Mount tables of today's hosts, each line "id parent major:minor root
// mount-point options - type source super-options", and the drives after C:
// for a board at a given real path.
TEST(DrivesPosixTest, EachDiskOnceAndNeverAHiddenOne) {
  struct Case {
    const char* setup;
    std::string mountInfo;
    std::string boardPath;
    std::vector<std::string> otherDrives;
  };
  const std::string rootDisk = "28 1 254:0 / / rw - ext4 /dev/vda rw\n";
  const std::string btrfs =
      "40 28 0:45 / /mnt/pool rw - btrfs /dev/loop1 rw,subvol=/\n"
      "41 28 0:45 /home /mnt/home rw - btrfs /dev/loop1 "
      "rw,subvolid=257,subvol=/home\n";
  const std::string mountedOver =
      "40 28 7:1 / /mnt/disk rw - ext4 /dev/loop1 rw\n"
      "42 40 7:3 / /mnt/disk/inner rw - ext4 /dev/loop3 rw\n"
      "41 40 7:2 / /mnt/disk rw - ext4 /dev/loop2 rw\n";
  const Case cases[] = {
      {"btrfs whole and a subvolume beside it, board elsewhere",
       rootDisk + btrfs,
       "/home/bbs",
       {"/mnt/pool"}},
      {"btrfs whole and a subvolume beside it, board in the subvolume",
       rootDisk + btrfs,
       "/mnt/home/bbs",
       {"/"}},
      {"btrfs whole and a subvolume beside it, board at the top level",
       rootDisk + btrfs,
       "/mnt/pool/home/bbs",
       {"/"}},
      {"a btrfs mounted only as subvolumes",
       rootDisk +
           "40 28 0:45 /@data /srv/data rw - btrfs /dev/sdb rw,subvol=/@data\n"
           "41 28 0:45 /@logs /srv/logs rw - btrfs /dev/sdb rw,subvol=/@logs\n",
       "/home/bbs",
       {"/srv/data"}},
      {"one disk mounted over another on the same directory",
       rootDisk + mountedOver,
       "/home/bbs",
       {"/mnt/disk"}},
      {"board on the disk mounted over another",
       rootDisk + mountedOver,
       "/mnt/disk/TG",
       {"/"}},
      {"a disk mounted on a directory above another mount",
       rootDisk + "40 28 7:1 / /srv/a/b rw - ext4 /dev/loop1 rw\n"
                  "41 28 7:2 / /srv/a rw - ext4 /dev/loop2 rw\n",
       "/home/bbs",
       {"/srv/a"}},
      {"an old kernel's shadow mount beside the first on one directory",
       rootDisk + "40 28 7:1 / /mnt/disk rw - ext4 /dev/loop1 rw\n"
                  "41 28 7:2 / /mnt/disk rw - ext4 /dev/loop2 rw\n",
       "/home/bbs",
       {"/mnt/disk"}},
      {"mounts listed before the root they are mounted on",
       "25 28 8:1 / /boot rw - ext4 /dev/sda1 rw\n"
       "22 28 0:21 / /proc rw - proc proc rw\n" +
           rootDisk,
       "/home/bbs",
       {"/boot"}},
      {"one source device under two numbers",
       rootDisk + "40 28 0:50 / /mnt/a rw - btrfs /dev/sdb rw\n"
                  "41 28 0:51 / /mnt/b rw - btrfs /dev/sdb rw\n",
       "/home/bbs",
       {"/mnt/a"}},
      {"a mount point that only starts like the board's",
       rootDisk + "30 28 8:17 / /srv/files rw - xfs /dev/sdb1 rw\n",
       "/srv/files2/bbs",
       {"/srv/files"}},
      {"board right at a mount point",
       rootDisk + "30 28 8:17 / /srv/files rw - xfs /dev/sdb1 rw\n",
       "/srv/files",
       {"/"}},
      {"the root itself mounted over",
       rootDisk + "50 28 8:1 / / rw - ext4 /dev/sda1 rw\n"
                  "51 50 8:2 / /data rw - ext4 /dev/sda2 rw\n",
       "/data/bbs",
       {"/"}},
      {"no mount table", "", "/home/bbs", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(otherDriveMountPoints(parseMountTable(c.mountInfo), c.boardPath),
              c.otherDrives)
        << c.setup;
  }
}

TEST(DrivesPosixTest, HiddenMountsAndWhatHoldsAPath) {
  const std::vector<MountEntry> table = parseMountTable(
      "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
      "40 28 7:1 / /mnt/disk rw - ext4 /dev/loop1 rw\n"
      "42 40 7:3 / /mnt/disk/inner rw - ext4 /dev/loop3 rw\n"
      "41 40 7:2 / /mnt/disk rw - ext4 /dev/loop2 rw\n"
      "43 41 7:4 / /mnt/disk/top rw - ext4 /dev/loop4 rw\n");
  const std::vector<MountEntry> visible = visibleMounts(table);
  std::vector<std::string> ids;
  for (const MountEntry& entry : visible) ids.push_back(entry.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"28", "41", "43"}));

  struct Case {
    std::string path;
    std::string holdingId;
  };
  const Case cases[] = {
      {"/", "28"},          {"/mnt", "28"},
      {"/mnt/disk", "41"},  {"/mnt/disk/inner", "41"},
      {"/mnt/disks", "28"}, {"/mnt/disk/top/TG", "43"},
  };
  for (const Case& c : cases) {
    const MountEntry* holding = mountHolding(visible, c.path);
    ASSERT_NE(holding, nullptr) << c.path;
    EXPECT_EQ(holding->id, c.holdingId) << c.path;
  }
  EXPECT_EQ(mountHolding({}, "/home"), nullptr);
}

// Counts as a 32-bit host's 64-bit statvfs gives them, for disks past what
// 32 bits of bytes or of blocks hold.
TEST(DrivesPosixTest, SpaceInBytesFromBlockCounts) {
  struct Case {
    uint64_t blocks, availableBlocks, fragmentSize, blockSize;
    uint64_t size, free;
  };
  const Case cases[] = {
      // A 4 TB disk on a Raspberry Pi: 4 KB blocks.
      {976'754'646, 500'000'000, 4096, 4096, 4'000'787'030'016,
       2'048'000'000'000},
      // More blocks than 32 bits count.
      {5'000'000'000, 4'294'967'297, 1024, 4096, 5'120'000'000'000,
       4'398'046'512'128},
      // No fragment size: the block size is the unit.
      {4'294'967'297, 3, 0, 512, 2'199'023'256'064, 1536},
      {0, 0, 4096, 4096, 0, 0},
  };
  for (const Case& c : cases) {
    const DriveSpace space = spaceFromCounts(c.blocks, c.availableBlocks,
                                             c.fragmentSize, c.blockSize);
    EXPECT_EQ(space.size, c.size) << c.blocks << " blocks";
    EXPECT_EQ(space.free, c.free) << c.blocks << " blocks";
  }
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
