// How many bytes this process has read from files so far, as the kernel counts them
// (/proc/self/io), so that a test can tell one pass over a file from two.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace tobarin::test_support {

inline std::uint64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t count = 0;
    while (io >> name >> count) {
        if (name == "rchar:") return count;
    }
    ADD_FAILURE() << "/proc/self/io tells no rchar";
    return 0;
}

// A settings file's text of about size bytes with its record at the very end, so that a
// read of either key scans all of it.
inline std::string RecordAfterComments(std::size_t size, const std::string& record) {
    const std::string line = "; " + std::string(97, '-') + "\r\n";
    std::string text;
    text.reserve(size + record.size());
    while (text.size() < size) text += line;
    return text + record;
}

}  // namespace tobarin::test_support
