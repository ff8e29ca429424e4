// For tests that stop, race and rerun the batch tasks: programs started
// without a shell, so that a signal reaches the program itself.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// Starts a program without a shell, so that a signal sent to the returned
// pid reaches the program itself. Its output goes to `outputPath`; `env` is
// added to the test's own environment.
inline pid_t StartProgram(const std::string& cwd, const std::vector<std::string>& argv,
                          const std::vector<std::pair<std::string, std::string>>& env, const std::string& outputPath) {
  std::vector<std::string> vars;
  for (auto& [k, v] : env) vars.push_back(k + "=" + v);
  for (char** e = environ; *e; ++e) {
    std::string var = *e;
    bool overridden = false;
    for (auto& [k, v] : env) overridden = overridden || var.starts_with(k + "=");
    if (!overridden) vars.push_back(var);
  }
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (std::string& v : vars) envp.push_back(v.data());
  args.push_back(nullptr);
  envp.push_back(nullptr);
  // Emptied here, not in the child: a child stopped at once leaves no former output behind.
  int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    if (in < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(out);
  return pid;
}

struct Ended {
  int exitCode = -1;  // or 128 + the signal that ended it
  bool bySignal = false;
};
inline Ended WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return {128 + WTERMSIG(status), true};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, false};
}

}  // namespace e2e
