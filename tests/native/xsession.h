// Helpers for end-to-end tests in an X session that scripts/xvfb-run-wm.sh
// started: child programs with their output read line by line, shell
// commands (xdotool, xclip), screenshots, CPU time of a process.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace xs {

// Empty when the session is there, else why not (for GTEST_SKIP).
std::string MissingSession();

// Runs a shell command; returns its standard output, *status its exit status.
std::string Sh(const std::string& cmd, int* status = nullptr);

// A program started with its standard output (and error) captured.
class Child {
public:
    // argv[0] is a path; env entries "NAME=VALUE" are added, "NAME=" removes.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // Waits until a line starting with prefix arrives; returns it ("" on timeout).
    std::string WaitLine(const std::string& prefix, int timeoutMs);
    // Reads whatever arrives within the time.
    void Drain(int ms);
    // Every line read so far.
    const std::vector<std::string>& lines() const { return lines_; }
    std::string err();
    // Waits for the end; returns the exit status, -1 on timeout (then kills).
    int Wait(int timeoutMs);

private:
    void Read(int timeoutMs);
    pid_t pid_ = -1;
    int out_ = -1;
    std::string errPath_;
    std::string partial_;
    std::vector<std::string> lines_;
    size_t scanned_ = 0;
    bool exited_ = false;
    int status_ = -1;
};

// The screen as RGB pixels, read with ImageMagick's import.
struct Shot {
    int cx = 0, cy = 0;
    std::vector<uint8_t> rgb;
    // Pixel 0xRRGGBB at PM screen coordinates (origin bottom left).
    uint32_t At(int x, int y) const;
};
bool TakeShot(Shot* shot);

// User plus system CPU time of a process, in clock ticks.
long CpuTicks(pid_t pid);

// The X window of the first window with this name (0 if none within the time).
unsigned long FindWindow(const std::string& name, int timeoutMs);

// The window manager's client windows, in host coordinates (top left).
struct HostRect {
    unsigned long window = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};
std::vector<HostRect> ClientWindows();

// The window manager's client window `window` as it is now (window 0 when
// it is gone): its place after the manager moved or sized it.
HostRect ClientNow(unsigned long window);

// Waits up to timeoutMs for a client window other than `except` (a dialog
// or message box of that frame); window 0 when none came.
HostRect OtherClient(unsigned long except, int timeoutMs);

// Waits up to timeoutMs until the window manager lists exactly one client
// window wider than minCx (a program's frame); window 0 when none came.
HostRect OnlyClient(int minCx, int timeoutMs);

// The path of a program of the build: PM_BIN/name (PM_BIN unset: ./name).
std::string Bin(const std::string& name);

// For a fixture of desktop runs of the editor: empty when the X session
// and the editor are there (*wexa is then its path), else why not.
std::string MissingWexa(std::string* wexa);

// A fresh folder /tmp/PREFIXxxxxxx, removed with everything in it by
// Remove() or with the object.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix);
    ~TempFolder() { Remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // Empty when the folder could not be made.
    const std::string& path() const { return path_; }
    void Remove();

private:
    std::string path_;
};

// A file dragged from another program with the XDND protocol, acting as
// that program: over root position (rx, ry) of target window `target`
// (through its XdndProxy), then dropped or taken away again.
struct DragResult {
    bool proxyFound = false;
    bool status = false, accepted = false;  // the answer to the position
    bool finished = false, dropTaken = false;  // the answer to the drop
};
DragResult DragUri(unsigned long target, const std::string& uriList, int rx, int ry, bool drop);

}  // namespace xs
