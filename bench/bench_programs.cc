// Benchmarks of the two programs against the host's own tools, measured in
// pairs: every round makes a fresh copy of a sample board (outside the
// timed part), then times the program and each of its yardsticks on it.
// The yardsticks copy USER.LST to a file name not used before, once as cp
// does and once flushed to disk (dd conv=fsync), since a purge flushes what
// it changes; the preview, which only reads, is set beside cat; GAUGEBAR
// beside df. Each ratio is the median of the rounds' own ratios; times are
// medians too, peaks the largest resident memory seen.
//
//   bench_programs [ROUNDS [VACATER GAUGEBAR [USERS]]]
//   bench_programs crowded [ENTRIES]
//
// USERS, when given, measures one board of that many users instead of the
// usual four. "crowded" measures both programs on a board whose bulletin
// and data folders each hold ENTRIES (1,000,000 unless given) more files
// with names of 250 bytes: what a folder costs by its size alone.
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

// Runs `command` in `directory`, its output into `outputPath` (created
// anew) or thrown away. Earlier writes are put on disk first, so that no
// command pays for another's.
Measurement measure(const std::vector<std::string>& command,
                    const std::string& directory,
                    const std::string& outputPath = "/dev/null") {
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int output = ::open(outputPath.c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(output, STDOUT_FILENO);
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
  const size_t half = values.size() / 2;
  return values.size() % 2 == 1 ? values[half]
                                : (values[half - 1] + values[half]) / 2;
}

void copyTree(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

struct Programs {
  std::string vacater = VACATER;
  std::string gaugebar = GAUGEBAR;
};

// One command measured beside its yardsticks.
struct Case {
  const char* title;
  std::vector<std::string> arguments;  // after the program
  bool reportToFile = false;
  bool preview = false;  // set beside cat instead of cp and dd
};

struct Timing {
  std::vector<double> seconds, cpu;
  long peak = 0;
  void add(const Measurement& m) {
    seconds.push_back(m.seconds);
    cpu.push_back(m.cpuSeconds);
    peak = std::max(peak, m.peakKilobytes);
  }
};

bool runCase(const Programs& programs, const Case& benchCase, int users,
             int rounds, const fs::path& work, const fs::path& pristine) {
  const fs::path live = work / "live";
  const fs::path board = live / "C" / "TG";
  const fs::path userFile = board / "DATA" / "USER.LST";
  Timing program, copy, flushed;
  std::vector<double> toCopy, toFlushed;
  for (int round = 0; round < rounds; ++round) {
    copyTree(pristine, live);
    const std::string tag = std::to_string(round);
    std::vector<std::string> command{programs.vacater};
    command.insert(command.end(), benchCase.arguments.begin(),
                   benchCase.arguments.end());
    // The yardsticks go first: the program changes the board they read.
    Measurement first, second;
    if (benchCase.preview) {
      first = measure({"cat", userFile.string()}, board.string());
      second = first;
    } else {
      first =
          measure({"cp", userFile.string(), (work / ("copy-" + tag)).string()},
                  board.string());
      second = measure({"dd", "if=" + userFile.string(),
                        "of=" + (work / ("flushed-" + tag)).string(), "bs=1M",
                        "conv=fsync", "status=none"},
                       board.string());
    }
    const Measurement run =
        measure(command, board.string(),
                benchCase.reportToFile ? (work / ("report-" + tag)).string()
                                       : "/dev/null");
    if (run.exitStatus != 0 || first.exitStatus != 0 ||
        second.exitStatus != 0) {
      std::fprintf(stderr, "%s ended with %d, yardsticks with %d and %d\n",
                   benchCase.title, run.exitStatus, first.exitStatus,
                   second.exitStatus);
      return false;
    }
    program.add(run);
    copy.add(first);
    flushed.add(second);
    toCopy.push_back(run.seconds / first.seconds);
    toFlushed.push_back(run.seconds / second.seconds);
    fs::remove(work / ("copy-" + tag));
    fs::remove(work / ("flushed-" + tag));
    fs::remove(work / ("report-" + tag));
  }
  const double perUser = median(program.seconds) * 1e6 / users;
  if (benchCase.preview) {
    std::printf(
        "%-22s %6d | %8.2f ms (cpu %7.2f) %6.2f us/user, peak %5ld KB | "
        "cat %7.2f ms | ratio %.2f\n",
        benchCase.title, users, median(program.seconds) * 1e3,
        median(program.cpu) * 1e3, perUser, program.peak,
        median(copy.seconds) * 1e3, median(toCopy));
  } else {
    std::printf(
        "%-22s %6d | %8.2f ms (cpu %7.2f) %6.2f us/user, peak %5ld KB | "
        "cp %7.2f ms | ratio %.2f | dd conv=fsync %7.2f ms | ratio %.2f\n",
        benchCase.title, users, median(program.seconds) * 1e3,
        median(program.cpu) * 1e3, perUser, program.peak,
        median(copy.seconds) * 1e3, median(toCopy),
        median(flushed.seconds) * 1e3, median(toFlushed));
  }
  std::fflush(stdout);
  return true;
}

bool benchBulletin(const Programs& programs, int rounds, const fs::path& work,
                   const fs::path& pristine) {
  const fs::path live = work / "live";
  const fs::path board = live / "C" / "TG";
  Timing bulletin, df;
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    copyTree(pristine, live);
    const Measurement yardstick = measure({"df"}, board.string());
    const Measurement run = measure({programs.gaugebar, "5"}, board.string());
    if (run.exitStatus != 0) {
      std::fprintf(stderr, "gaugebar ended with %d\n", run.exitStatus);
      return false;
    }
    bulletin.add(run);
    df.add(yardstick);
    ratios.push_back(run.seconds / yardstick.seconds);
  }
  std::printf(
      "%-22s %6s | %8.2f ms (cpu %7.2f)                 peak %5ld KB | "
      "df %7.2f ms | ratio %.2f\n",
      "gaugebar 5", "", median(bulletin.seconds) * 1e3,
      median(bulletin.cpu) * 1e3, bulletin.peak, median(df.seconds) * 1e3,
      median(ratios));
  return true;
}

// Adds `count` empty files with names of 250 bytes to `folder`.
bool crowd(const fs::path& folder, long count) {
  const int descriptor =
      ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  for (long i = 0; i < count; ++i) {
    std::string name = "crowd-" + std::to_string(i) + "-";
    name.resize(250, 'x');
    const int file = ::openat(descriptor, name.c_str(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) {
      ::close(descriptor);
      return false;
    }
    ::close(file);
  }
  ::close(descriptor);
  return true;
}

int benchCrowded(const Programs& programs, long entries) {
  char pattern[] = "/tmp/board-crowded-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path work = pattern;
  const fs::path board = work / "C" / "TG";
  bool ok = measure({MAKE_SAMPLE_BOARD, work.string(), "100"}, work.string())
                    .exitStatus == 0 &&
            crowd(board / "BULLETIN", entries) &&
            crowd(board / "DATA", entries);
  std::printf("%ld more entries of 250-byte names in BULLETIN and DATA\n",
              entries);
  const std::vector<std::pair<const char*, std::vector<std::string>>> runs = {
      {"gaugebar 5", {programs.gaugebar, "5"}},
      {"vacater 160 -P", {programs.vacater, "160", "-P"}},
      {"vacater 160 -K", {programs.vacater, "160", "-K"}},
  };
  for (const auto& [title, command] : runs) {
    if (!ok) break;
    const Measurement run = measure(command, board.string());
    ok = run.exitStatus == 0;
    std::printf("%-22s | %8.2f s (cpu %6.2f), peak %6ld KB, exit %d\n", title,
                run.seconds, run.cpuSeconds, run.peakKilobytes, run.exitStatus);
    std::fflush(stdout);
  }
  fs::remove_all(work);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "crowded") {
    return benchCrowded(Programs{},
                        argc > 2 ? std::max(1L, std::atol(argv[2])) : 1000000L);
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  Programs programs;
  if (argc > 3) {
    programs.vacater = fs::absolute(argv[2]).string();
    programs.gaugebar = fs::absolute(argv[3]).string();
  }
  std::vector<int> boards = {100, 1000, 10000, 32767};
  if (argc > 4) boards = {std::max(1, std::atoi(argv[4]))};
  char pattern[] = "/tmp/board-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path work = pattern;
  std::printf(
      "%s, %s\nmedians of %d paired rounds, wall clock; ratios are medians "
      "of the rounds' own ratios\n",
      programs.vacater.c_str(), programs.gaugebar.c_str(), rounds);
  const std::vector<Case> cases = {
      {"vacater 160 -K", {"160", "-K"}},
      {"vacater 160", {"160"}},
      {"vacater 160 -K > log", {"160", "-K"}, true},
      {"vacater 0 -K (all)", {"0", "-K"}},
      {"vacater 160 -P", {"160", "-P"}, false, true},
  };
  bool ok = true;
  for (const int users : boards) {
    const fs::path pristine = work / ("pristine-" + std::to_string(users));
    if (measure({MAKE_SAMPLE_BOARD, pristine.string(), std::to_string(users)},
                work.string())
            .exitStatus != 0) {
      std::fprintf(stderr, "could not make a board of %d users\n", users);
      ok = false;
      break;
    }
    for (const Case& benchCase : cases) {
      ok = ok && runCase(programs, benchCase, users, rounds, work, pristine);
    }
    if (ok && users == 1000) {
      ok = benchBulletin(programs, rounds, work, pristine);
    }
  }
  fs::remove_all(work);
  return ok ? 0 : 1;
}
