// Runs the real engine binary as a GUI would (or another of the project's
// programs, the tools among them): its standard input and output on pipes,
// its working directory a fresh scratch folder of its own unless the test
// prepares one, every read bounded by a wall-clock limit so that a stalled
// process fails a test instead of hanging it. The one way every test starts
// a process.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#ifndef TENBY_BINARY
#error "TENBY_BINARY must name the engine binary"
#endif

// What to run and where; by default the engine, alone in a scratch folder.
struct ProcessSetup {
    std::string binary = TENBY_BINARY;
    std::vector<std::string> arguments;
    // A folder the test has prepared and removes itself; empty for a scratch
    // folder that lives as long as the process object.
    std::string folder;
    // Give up root for the unprivileged user first, so that a folder's
    // permissions hold for the process as they would for any player.
    bool asNobody = false;
    // Left in the scratch folder as a previous run's log.
    const std::string* earlierLog = nullptr;
};

class EngineProcess {
public:
    explicit EngineProcess(const std::string* earlierLog = nullptr) {
        ProcessSetup setup;
        setup.earlierLog = earlierLog;
        start(setup);
    }
    explicit EngineProcess(const ProcessSetup& setup) { start(setup); }

    ~EngineProcess() {
        closeInput();
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
        if (ownsFolder_) std::filesystem::remove_all(folder_);
    }

    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // The engine has closed its output: it ended or died.
    bool outputEnded() const { return outputEnded_; }
    pid_t pid() const { return pid_; }
    const std::string& folder() const { return folder_; }

    // Writes the text to the engine whole; false when the pipe is gone.
    bool send(const std::string& text) {
        size_t done = 0;
        while (input_ >= 0 && done < text.size()) {
            ssize_t n = write(input_, text.data() + done, text.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return done == text.size();
    }

    void closeInput() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // The next output line without its line end. False at end of output or
    // when none is complete within the limit.
    bool readLine(std::string& line, double seconds = 20) {
        Deadline deadline(seconds);
        for (;;) {
            size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return true;
            }
            if (!fill(deadline)) return false;
        }
    }

    // Everything the engine still writes until it closes its output, then its
    // exit status (the code, or minus the signal); -1000 when out of time.
    int finish(std::string& rest, double seconds = 20) {
        closeInput();
        Deadline deadline(seconds);
        while (fill(deadline)) {
        }
        rest = pending_;
        pending_.clear();
        if (!outputEnded_ || pid_ <= 0) return -1000;
        return exitWithin(deadline.millisecondsLeft() / 1000.0);
    }

    // Stops reading the engine's output, as a GUI that has gone does: the
    // engine's pipe then has no reader.
    void closeOutput() {
        if (output_ >= 0) close(output_);
        output_ = -1;
        outputEnded_ = true;
    }
    // Waits up to `seconds` for the process to end; its exit status (the
    // code, or minus the signal), or -1000 when it still runs.
    int exitWithin(double seconds) {
        Deadline deadline(seconds);
        while (!exited_) {
            pid_t done = waitpid(pid_, &status_, WNOHANG);
            if (done == pid_)
                exited_ = true;
            else if (deadline.passed())
                return -1000;
            else
                usleep(500);
        }
        if (WIFEXITED(status_)) return WEXITSTATUS(status_);
        return WIFSIGNALED(status_) ? -WTERMSIG(status_) : -1001;
    }

    // A figure of the process's status, as VmSize in kilobytes or Threads;
    // -1 when it is gone.
    long long statusKilobytes(const std::string& field) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
        return -1;
    }
    // The threads the process runs now.
    int threads() const { return static_cast<int>(statusKilobytes("Threads")); }

    // The processor time it has used, user and system, in seconds.
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        size_t name = text.rfind(')');  // the command's name may hold blanks
        if (name == std::string::npos) return -1;
        std::istringstream fields(text.substr(name + 2));
        std::string field;
        long long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; i++) {
            if (i == 14) user = std::stoll(field);
            if (i == 15) system = std::stoll(field);
        }
        return static_cast<double>(user + system) / sysconf(_SC_CLK_TCK);
    }

    // The engine's game log as it stands.
    std::string log() const {
        std::ifstream file(folder_ + "/outlog.txt", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    static constexpr uid_t NOBODY = 65534;

    void start(const ProcessSetup& setup) {
        signal(SIGPIPE, SIG_IGN);  // a process that has quit must not kill the test
        folder_ = setup.folder;
        if (folder_.empty()) {
            char pattern[] = "/tmp/tenby-session-XXXXXX";
            if (!mkdtemp(pattern)) return;
            folder_ = pattern;
            ownsFolder_ = true;
            if (setup.earlierLog)
                std::ofstream(folder_ + "/outlog.txt", std::ios::binary) << *setup.earlierLog;
        }
        // The argument vector is made before the fork: the child only execs.
        std::vector<char*> argv{const_cast<char*>(setup.binary.c_str())};
        for (const std::string& argument : setup.arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        int toEngine[2], fromEngine[2];
        if (pipe2(toEngine, O_CLOEXEC) != 0) return;
        if (pipe2(fromEngine, O_CLOEXEC) != 0) {
            close(toEngine[0]);
            close(toEngine[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // dup2 clears close-on-exec on 0 and 1 only, so the process inherits
            // no pipe of any other process the test runs beside it.
            dup2(toEngine[0], 0);
            dup2(fromEngine[1], 1);
            if (chdir(folder_.c_str()) != 0) _exit(126);
            if (setup.asNobody &&
                (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
                _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(toEngine[0]);
        close(fromEngine[1]);
        input_ = toEngine[1];
        output_ = fromEngine[0];
        if (pid_ < 0) closeInput();
    }

    struct Deadline {
        explicit Deadline(double seconds)
            : end(std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(static_cast<long>(seconds * 1000))) {}
        int millisecondsLeft() const {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            return left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        bool passed() const { return std::chrono::steady_clock::now() >= end; }
        std::chrono::steady_clock::time_point end;
    };

    // Appends whatever output arrives before the deadline; false at its end.
    bool fill(const Deadline& deadline) {
        if (output_ < 0 || outputEnded_) return false;
        pollfd watch{output_, POLLIN, 0};
        int ready = poll(&watch, 1, deadline.millisecondsLeft());
        if (ready <= 0) return false;
        char buffer[4096];
        ssize_t n = read(output_, buffer, sizeof buffer);
        if (n <= 0) {
            outputEnded_ = true;
            return false;
        }
        pending_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    std::string folder_;
    bool ownsFolder_ = false;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool outputEnded_ = false;
    bool exited_ = false;
    int status_ = 0;
    std::string pending_;
};

// What one whole session left behind.
struct SessionResult {
    std::string output;
    std::string log;
    int status;
};

// Feeds the whole input, then ends the input and collects everything.
inline SessionResult runSession(const ProcessSetup& setup, const std::string& input,
                                double seconds = 20) {
    EngineProcess engine(setup);
    SessionResult result{"", "", -1002};
    if (!engine.started()) return result;
    engine.send(input);
    result.status = engine.finish(result.output, seconds);
    result.log = engine.log();
    return result;
}

inline SessionResult runSession(const std::string& input, double seconds = 20) {
    return runSession(ProcessSetup{}, input, seconds);
}
