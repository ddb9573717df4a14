// Benchmarks of the two programs against the host's own tools, measured in
// the same run: VACATER on sample boards of 999 and 32767 users against cp
// of the same USER.LST and against a copy flushed to disk (dd conv=fsync),
// since the purge flushes USER.LST and its new files; and GAUGEBAR against
// df. Reports median wall times, their ratios and each program's peak
// memory.
//
//   bench_programs [ROUNDS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Measurement {
  double seconds = 0;
  double cpuSeconds = 0;
  long peakKilobytes = 0;
  int exitStatus = -1;
};

// Runs `command` in `directory` with its output thrown away. Earlier
// writes are put on disk first, so that neither program pays for the
// other's (VACATER flushes its new files to disk; cp does not).
Measurement measure(const std::vector<std::string>& command,
                    const std::string& directory) {
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    for (const std::string& word : command) {
      argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  Measurement result;
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  result.peakKilobytes = usage.ru_maxrss;
  result.cpuSeconds =
      static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) /
          1e6;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void copyTree(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

bool benchPurge(int users, int rounds, const fs::path& work) {
  const fs::path pristine = work / ("pristine-" + std::to_string(users));
  const fs::path live = work / ("live-" + std::to_string(users));
  if (measure({MAKE_SAMPLE_BOARD, pristine.string(), std::to_string(users)},
              work.string())
          .exitStatus != 0) {
    std::fprintf(stderr, "could not make a board of %d users\n", users);
    return false;
  }
  const fs::path board = live / "C" / "TG";
  const fs::path userFile = board / "DATA" / "USER.LST";
  std::vector<double> purgeTimes, copyTimes, flushedTimes, purgeCpu, copyCpu;
  long purgePeak = 0, copyPeak = 0;
  for (int round = 0; round < rounds; ++round) {
    copyTree(pristine, live);
    const Measurement copy =
        measure({"cp", userFile.string(), (work / "copy.lst").string()},
                board.string());
    const Measurement flushed =
        measure({"dd", "if=" + userFile.string(),
                 "of=" + (work / "flushed.lst").string(), "bs=1M", "conv=fsync",
                 "status=none"},
                board.string());
    const Measurement purge = measure({VACATER, "160", "-K"}, board.string());
    if (purge.exitStatus != 0 || copy.exitStatus != 0 ||
        flushed.exitStatus != 0) {
      std::fprintf(stderr, "vacater ended with %d, cp with %d, dd with %d\n",
                   purge.exitStatus, copy.exitStatus, flushed.exitStatus);
      return false;
    }
    purgeTimes.push_back(purge.seconds);
    copyTimes.push_back(copy.seconds);
    flushedTimes.push_back(flushed.seconds);
    purgeCpu.push_back(purge.cpuSeconds);
    copyCpu.push_back(copy.cpuSeconds);
    purgePeak = std::max(purgePeak, purge.peakKilobytes);
    copyPeak = std::max(copyPeak, copy.peakKilobytes);
  }
  const double purgeTime = median(purgeTimes), copyTime = median(copyTimes),
               flushedTime = median(flushedTimes);
  std::printf(
      "vacater 160 -K, %5d users (%4.1f MB): %6.2f ms (cpu %6.2f), peak "
      "%5ld KB | cp: %6.2f ms (cpu %6.2f), peak %5ld KB | ratio %.2f | "
      "dd conv=fsync: %6.2f ms | ratio %.2f\n",
      users,
      static_cast<double>(fs::file_size(pristine / "C/TG/DATA/USER.LST")) / 1e6,
      purgeTime * 1e3, median(purgeCpu) * 1e3, purgePeak, copyTime * 1e3,
      median(copyCpu) * 1e3, copyPeak, purgeTime / copyTime, flushedTime * 1e3,
      purgeTime / flushedTime);
  return true;
}

bool benchBulletin(int rounds, const fs::path& work) {
  const fs::path board = work / "live-999" / "C" / "TG";
  std::vector<double> bulletinTimes, dfTimes;
  long bulletinPeak = 0, dfPeak = 0;
  for (int round = 0; round < rounds; ++round) {
    const Measurement bulletin = measure({GAUGEBAR, "5"}, board.string());
    const Measurement df = measure({"df"}, board.string());
    if (bulletin.exitStatus != 0) {
      std::fprintf(stderr, "gaugebar ended with %d\n", bulletin.exitStatus);
      return false;
    }
    bulletinTimes.push_back(bulletin.seconds);
    dfTimes.push_back(df.seconds);
    bulletinPeak = std::max(bulletinPeak, bulletin.peakKilobytes);
    dfPeak = std::max(dfPeak, df.peakKilobytes);
  }
  const double bulletinTime = median(bulletinTimes), dfTime = median(dfTimes);
  std::printf(
      "gaugebar 5:                          %6.2f ms, peak %5ld KB | "
      "df: %6.2f ms, peak %5ld KB | ratio %.2f\n",
      bulletinTime * 1e3, bulletinPeak, dfTime * 1e3, dfPeak,
      bulletinTime / dfTime);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  char pattern[] = "/tmp/board-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path work = pattern;
  std::printf(
      "median of %d rounds; times are wall clock, peaks are maximum "
      "resident memory\n",
      rounds);
  const bool ok = benchPurge(999, rounds, work) &&
                  benchPurge(32767, rounds, work) &&
                  benchBulletin(rounds, work);
  fs::remove_all(work);
  return ok ? 0 : 1;
}
