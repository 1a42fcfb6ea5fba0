// varkstone-recover spread over a real Slurm: a single-node cluster of this machine (Debian's
// slurm-wlm and munge, started as root from a configuration in a scratch directory, on
// localhost ports of its own) runs the README's job script as an array of four tasks, and
// the tasks' outputs together give the key. Skips, saying why, where it cannot run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"
#include "tests/tools/recovery_example.h"

namespace fs = std::filesystem;

namespace {

// The README's job script, word for word.
constexpr const char* kJobScript = R"(#!/bin/sh
#SBATCH --job-name=recover
#SBATCH --output=part-%a.out
#SBATCH --error=part-%a.err
# Without --part, each task of the array searches the part that Slurm's
# SLURM_ARRAY_TASK_* variables give it.
exec varkstone-recover --range 0xdacb800000:0xdacc800000 setup.exe
)";

constexpr const char* kNode = "varkstone";
constexpr const char* kMunged = "/usr/sbin/munged";
constexpr const char* kSlurmctld = "/usr/sbin/slurmctld";
constexpr const char* kSlurmd = "/usr/sbin/slurmd";
constexpr const char* kSbatch = "/usr/bin/sbatch";
constexpr const char* kSinfo = "/usr/bin/sinfo";
constexpr const char* kSqueue = "/usr/bin/squeue";
constexpr const char* kScancel = "/usr/bin/scancel";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Moves this test program, and so every daemon and client it starts, into a network of
// its own with nothing but its loopback, where the machine allows it: the cluster is then
// reachable from nowhere else and meets no other program's ports. Elsewhere it listens on
// the machine's ports that FreePort finds. Empty, or why the network it took cannot serve.
std::string TakeANetworkOfOurOwn() {
  if (::unshare(CLONE_NEWNET) != 0) return "";
  const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq loopback{};
  std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = socket >= 0 && ::ioctl(socket, SIOCGIFFLAGS, &loopback) == 0;
  loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
  up = up && ::ioctl(socket, SIOCSIFFLAGS, &loopback) == 0;
  // Slurm resolves even 127.0.0.1 asking for IPv4 only where the host has an IPv4
  // address (AI_ADDRCONFIG), and the loopback's does not count: one of the range kept
  // for documentation, on the loopback too, does.
  ifreq second{};
  std::strncpy(second.ifr_name, "lo:0", IFNAMSIZ - 1);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(0xc0000201);  // 192.0.2.1
  std::memcpy(&second.ifr_addr, &address, sizeof address);
  up = up && ::ioctl(socket, SIOCSIFADDR, &second) == 0;
  const int error = errno;
  if (socket >= 0) ::close(socket);
  return up ? "" : std::string("cannot set up the loopback of the test's own network: ") + std::strerror(error);
}

// A localhost port free now, for a daemon to take a moment later.
int FreePort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (socket >= 0) ::close(socket);
  return port;
}

// A daemon in the foreground, our child: killed with the test program if that dies (so no
// crash of a test leaves one running), else stopped by Stop.
struct Daemon {
  std::string name;
  pid_t pid = -1;
  int ended = -1;  // a pidfd: readable once the daemon has ended
  std::string log;

  bool Start(const std::vector<std::string>& command, const std::string& logPath) {
    name = command[0];
    log = logPath;
    std::vector<char*> argv;  // made before the fork: the child of a threaded program may not allocate
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      const int out = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (pid > 0) ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return pid > 0 && ended >= 0;
  }

  bool HasEnded() const {
    pollfd wait{ended, POLLIN, 0};
    return ::poll(&wait, 1, 0) == 1;
  }

  // SIGTERM, and SIGKILL if it has not ended within ten seconds; reaped either way.
  void Stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    pollfd wait{ended, POLLIN, 0};
    if (::poll(&wait, 1, 10000) != 1) ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(ended);
    pid = -1;
  }
};

// Munge, the controller and one node of four processors, configured in directory.
class LocalSlurm {
 public:
  explicit LocalSlurm(std::string directory) : directory_(std::move(directory)) {}
  ~LocalSlurm() { Stop(); }
  LocalSlurm(const LocalSlurm&) = delete;
  LocalSlurm& operator=(const LocalSlurm&) = delete;

  // Why it cannot run on this machine; empty when it can.
  static std::string WhyNot() {
    if (::geteuid() != 0) return "it starts munged, slurmctld and slurmd as root, and this is not root";
    for (const char* program : {kMunged, kSlurmctld, kSlurmd, kSbatch, kSinfo, kSqueue, kScancel}) {
      if (::access(program, X_OK) != 0) {
        return std::string(program) +
               " is missing: Debian's slurm-wlm and munge are not installed (scripts/setup.sh installs them)";
      }
    }
    return "";
  }

  std::string Configuration() const { return directory_ + "/slurm.conf"; }

  // Empty once the node is idle, or what went wrong.
  std::string Start() {
    const std::string d = directory_;
    fs::create_directories(d + "/state");
    fs::create_directories(d + "/spool");
    // A key of this cluster alone, readable by its owner only, as munged demands.
    std::ifstream random("/dev/urandom", std::ios::binary);
    std::string key(1024, '\0');
    random.read(key.data(), static_cast<std::streamsize>(key.size()));
    {
      std::ofstream out(d + "/munge.key", std::ios::binary);
      out << key;
    }
    ::chmod((d + "/munge.key").c_str(), 0400);
    const int controllerPort = FreePort();
    const int nodePort = FreePort();
    if (controllerPort < 0 || nodePort < 0 || controllerPort == nodePort) return "no free localhost ports";
    std::ofstream(Configuration()) << "ClusterName=varkstone-test\n"
                                   << "SlurmctldHost=localhost(127.0.0.1)\n"
                                   << "SlurmctldPort=" << controllerPort << "\n"
                                   << "SlurmdPort=" << nodePort << "\n"
                                   << "AuthType=auth/munge\nCredType=cred/munge\n"
                                   << "AuthInfo=socket=" << d << "/munge.socket\n"
                                   << "SlurmUser=root\nSlurmdUser=root\n"
                                   << "StateSaveLocation=" << d << "/state\n"
                                   << "SlurmdSpoolDir=" << d << "/spool\n"
                                   << "SlurmctldPidFile=" << d << "/slurmctld.pid\n"
                                   << "SlurmdPidFile=" << d << "/slurmd.pid\n"
                                   << "SlurmctldLogFile=" << d << "/slurmctld.log\n"
                                   << "SlurmdLogFile=" << d << "/slurmd.log\n"
                                   << "MailProg=/bin/true\n"
                                   << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
                                   << "JobAcctGatherType=jobacct_gather/none\n"
                                   << "AccountingStorageType=accounting_storage/none\nJobCompType=jobcomp/none\n"
                                   << "SelectType=select/cons_tres\nSelectTypeParameters=CR_CPU\n"
                                   << "MpiDefault=none\nReturnToService=2\n"
                                   << "SlurmdParameters=config_overrides\n"
                                   << "NodeName=" << kNode
                                   << " NodeAddr=127.0.0.1 NodeHostname=localhost CPUs=4 RealMemory=1000\n"
                                   << "PartitionName=main Nodes=" << kNode << " Default=YES MaxTime=10 State=UP\n";

    if (!munged_.Start({kMunged, "-F", "--force", "--key-file=" + d + "/munge.key", "--socket=" + d + "/munge.socket",
                        "--pid-file=" + d + "/munged.pid", "--seed-file=" + d + "/munge.seed"},
                       d + "/munged.out")) {
      return "cannot start munged";
    }
    std::string problem = WaitUntil("munged's socket", [&] {
      struct stat status {};
      return ::lstat((d + "/munge.socket").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
    });
    if (!problem.empty()) return problem;
    if (!controller_.Start({kSlurmctld, "-D", "-f", Configuration()}, d + "/slurmctld.out") ||
        !node_.Start({kSlurmd, "-D", "-N", kNode, "-f", Configuration()}, d + "/slurmd.out")) {
      return "cannot start slurmctld and slurmd";
    }
    return WaitUntil("the node idle", [&] { return Client(kSinfo, {"-h", "-n", kNode, "-o", "%T"}).out == "idle\n"; });
  }

  // Any job left cancelled and gone, then the daemons stopped.
  void Stop() {
    if (controller_.pid > 0 && node_.pid > 0 && !Client(kSqueue, {"-h"}).out.empty()) {
      Client(kScancel, {"--full", "--user=root"});
      WaitUntil("no job left", [&] { return Client(kSqueue, {"-h"}).out.empty(); });
    }
    node_.Stop();
    controller_.Stop();
    munged_.Stop();
  }

  // A client command of this cluster, under a time limit so that none hangs the test.
  ProgramRun Client(const std::string& program, std::vector<std::string> args, int seconds = 15) const {
    args.insert(args.begin(), {std::to_string(seconds), program});
    return RunProgram("/usr/bin/timeout", args);
  }

  // Empty once ready() holds, else what it waited for and the daemons' logs. The daemons
  // write their logs as they come up and take work, so a change in the directory wakes
  // the wait; 200 ms bounds the wait for a change that writes nothing.
  std::string WaitUntil(const std::string& what, const std::function<bool()>& ready, int seconds = 30) const {
    const int changes = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ::inotify_add_watch(changes, directory_.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string problem;
    while (!ready()) {
      for (const Daemon* daemon : {&munged_, &controller_, &node_}) {
        if (daemon->pid > 0 && daemon->HasEnded()) problem = daemon->name + " ended";
      }
      if (problem.empty() && std::chrono::steady_clock::now() > deadline) problem = "timed out";
      if (!problem.empty()) break;
      pollfd wait{changes, POLLIN, 0};
      if (::poll(&wait, 1, 200) == 1) {
        char events[4096];
        while (::read(changes, events, sizeof events) > 0) {
        }
      }
    }
    ::close(changes);
    if (problem.empty()) return "";
    std::string report = "waiting for " + what + ": " + problem;
    for (const Daemon* daemon : {&munged_, &controller_, &node_}) {
      if (!daemon->log.empty()) report += "\n--- " + daemon->name + ":\n" + Slurp(daemon->log);
    }
    return report;
  }

 private:
  std::string directory_;
  Daemon munged_;
  Daemon controller_;
  Daemon node_;
};

// The processes whose working directory or command line lies in directory.
std::vector<std::string> ProcessesIn(const std::string& directory) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(::getpid())) continue;
    std::error_code missing;
    const std::string cwd = fs::read_symlink(entry.path() / "cwd", missing).string();
    std::string command = Slurp(entry.path() / "cmdline");
    for (char& c : command) c = c == '\0' ? ' ' : c;
    if (cwd.rfind(directory, 0) == 0 || command.find(directory) != std::string::npos) {
      found.push_back(pid + ": " + command);
    }
  }
  return found;
}

class SlurmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = LocalSlurm::WhyNot(); !reason.empty()) GTEST_SKIP() << reason;
    // The test's own cluster for every client, whatever cluster this machine's user has;
    // and the job script finds the program under test first.
    SaveAndSet("SLURM_CONF", slurm.Configuration());
    const char* path = std::getenv("PATH");
    SaveAndSet("PATH", ProgramDirectory() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    ASSERT_EQ(TakeANetworkOfOurOwn(), "");
    const std::string problem = slurm.Start();
    ASSERT_EQ(problem, "");
  }
  void TearDown() override {
    slurm.Stop();
    EXPECT_EQ(ProcessesIn(scratch.path()), std::vector<std::string>()) << "left running";
    for (const auto& [name, value] : saved) {
      if (value.has_value()) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  void SaveAndSet(const std::string& name, const std::string& value) {
    const char* before = std::getenv(name.c_str());
    saved.emplace_back(name, before != nullptr ? std::optional<std::string>(before) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  ScratchDirectory scratch;
  LocalSlurm slurm{scratch.path()};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// sbatch --array=0-3 --wait over the README's job script: each task says the part its
// task id gives, the one whose part holds the key prints it and the others print nothing
// (exit 1, the highest status, is sbatch's), and the outputs together are the key.
TEST_F(SlurmTest, ArrayJobsPartsCombineToTheKey) {
  ASSERT_TRUE(PartHoldsTheKey(3, 4)) << "the example's key is meant for part 3 of 4";
  WriteExampleArchive(scratch.File("setup.exe"), SampleContent(70000, 9));
  std::ofstream(scratch.File("recover.sh")) << kJobScript;

  const ProgramRun submitted =
      RunProgram("/usr/bin/env", {"-C", scratch.path(), "/usr/bin/timeout", "60",  // in the job's directory
                                  kSbatch, "--array=0-3", "--wait", "recover.sh"});
  EXPECT_EQ(submitted.exitCode, 1) << submitted.out << submitted.err;

  std::string printed;  // cat part-*.out
  for (int task = 0; task < 4; ++task) {
    SCOPED_TRACE("task " + std::to_string(task));
    const std::string out = Slurp(scratch.File("part-" + std::to_string(task) + ".out"));
    const std::string err = Slurp(scratch.File("part-" + std::to_string(task) + ".err"));
    EXPECT_NE(err.find("part " + std::to_string(task + 1) + "/4 from SLURM_ARRAY_TASK_ID=" + std::to_string(task) +
                       " of the array 0-3: indices "),
              std::string::npos)
        << err;
    EXPECT_EQ(out.size(), task == 2 ? 17u : 0u) << out << err;
    printed += out;
  }
  ASSERT_EQ(printed.size(), 17u) << printed;
  const ProgramRun check =
      RunProgram(ProgramDirectory() + "/varkstone-stub",
                 {"--check", "--key", printed.substr(0, 16), scratch.File("setup.exe")});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(slurm.Client(kSqueue, {"-h"}).out, "");
}

}  // namespace
