// What other programs and the system do to a settings file and its folder on Windows: the
// read-only attribute, access rights that deny writing, a file held open by another program.
// Kept apart from the tests' file: <windows.h> declares the same names as our settings engine.
#pragma once

#include <cstdint>
#include <string>

namespace win32test {

void setReadOnly(const std::string& path, bool readOnly);
bool isReadOnly(const std::string& path);

// Gives path an access list of its own (none inherited): the current user may do everything but
// write: no new files in a folder, no change to a file's data, no delete. False when the system
// does not take it.
bool denyWriting(const std::string& path, bool folder);
// Gives path back an access list that lets the current user do everything (to clean up).
void allowEverything(const std::string& path);
// What the system answers when the current user creates a file in folder (removed again), or
// opens file for writing: whether access rights are enforced here.
bool systemLetsCreateIn(const std::string& folder);
bool systemLetsWrite(const std::string& file);

// The file's identity on its volume: a file replaced by another one under the same name has
// another identity. 0 when there is no file.
std::uint64_t fileIdentity(const std::string& path);

// Runs this test program again with the environment variable name set to value, waits for it to
// end and returns its exit code (-1 when it cannot be run).
int runSelfWith(const std::string& name, const std::string& value);

// A file another program holds open, as an editor or a virus scanner does, until destroyed.
class HeldOpen {
public:
    enum class Sharing { ReadOnly, Everything };
    HeldOpen(const std::string& path, Sharing sharing);
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    ~HeldOpen();
    bool isOpen() const;
    // The whole file as this handle sees it, read from its start.
    std::string text() const;

private:
    void* handle_;
};

}  // namespace win32test
