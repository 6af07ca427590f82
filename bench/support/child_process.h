// A program run as a separate process with pipes on its standard input and output, and what it cost: its
// wall time and the CPU time (user + system) the kernel accounts to it when it has ended.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace qav::bench {

class ChildProcess {
public:
    // Starts `argv[0]` (a path) with `extraEnvironment` ("NAME=value") added to this process's environment.
    ChildProcess(const std::vector<std::string>& argv,
                 const std::vector<std::string>& extraEnvironment = {}) {
        int in[2] = {-1, -1};
        int out[2] = {-1, -1};
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        std::vector<std::string> env(extraEnvironment);
        for (char** e = environ; *e != nullptr; ++e) {
            env.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        started_ = std::chrono::steady_clock::now();
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~ChildProcess() {
        CloseInput();
        if (output_ >= 0) {
            close(output_);
        }
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }

    bool Write(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(input_, text.data() + done, text.size() - done);
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    void CloseInput() {
        if (input_ >= 0) {
            close(input_);
            input_ = -1;
        }
    }

    // The rest of the output.
    std::string ReadAll() {
        std::string all;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(output_, buffer, sizeof buffer)) > 0) {
            all.append(buffer, static_cast<std::size_t>(n));
        }
        return all;
    }

    // Reads the rest of the output, counting its bytes and lines, then waits for the end.
    void Drain() {
        char buffer[65536];
        ssize_t n = 0;
        while ((n = read(output_, buffer, sizeof buffer)) > 0) {
            bytes_ += static_cast<std::size_t>(n);
            for (ssize_t i = 0; i < n; ++i) {
                lines_ += buffer[i] == '\n' ? 1 : 0;
            }
        }
        Wait();
    }

    // Waits for the end; the exit status, or -1 when it did not exit normally.
    int Wait() {
        if (!ended_ && pid_ > 0) {
            int status = 0;
            rusage usage{};
            wait4(pid_, &status, 0, &usage);
            wall_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
            const auto seconds = [](const timeval& t) {
                return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
            };
            cpu_ = seconds(usage.ru_utime) + seconds(usage.ru_stime);
            exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            ended_ = true;
        }
        return exit_;
    }

    double WallSeconds() const { return wall_; }  // from the start to the end
    double CpuSeconds() const { return cpu_; }    // user + system, all its threads
    std::size_t Bytes() const { return bytes_; }
    std::size_t Lines() const { return lines_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool ended_ = false;
    int exit_ = -1;
    double wall_ = 0;
    double cpu_ = 0;
    std::size_t bytes_ = 0;
    std::size_t lines_ = 0;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace qav::bench
