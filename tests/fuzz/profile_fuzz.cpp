// Any settings file: reading never fails the buffer contract and a smaller buffer gets a prefix
// of what a larger one gets; a write reads back exactly and leaves other keys as they were.
// The same bytes go through the lenient number reading.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "TempFolder.h"
#include "platform/base/Numbers.h"
#include "platform/profile/Profile.h"

namespace {

// One file in a private folder under $TMPDIR, removed when the fuzzer exits.
const std::string& FuzzFile() {
    static const tobarin::test_support::TempFolder folder("profile_fuzz.");
    static const std::string path = (folder / "fuzz.ini").string();
    return path;
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "profile_fuzz: %s\n", what);
        std::abort();
    }
}

std::string Read(const char* section, const char* key, std::uint32_t size) {
    std::vector<char> buffer(size + 1, '#');
    const std::uint32_t n =
        tobarin::GetPrivateProfileStringA(section, key, "dflt", buffer.data(), size, FuzzFile().c_str());
    Check(n < size && buffer[n] == '\0', "result does not fit the buffer");
    Check(buffer[size] == '#', "wrote past the buffer");
    return std::string(buffer.data(), n);
}

// The value with a buffer big enough for any line of the input, checked against small buffers
// and against a pass that copied the section for another key.
std::string ReadAllSizes(const char* section, const char* key, std::size_t inputSize) {
    const std::string full = Read(section, key, static_cast<std::uint32_t>(inputSize + 16));
    tobarin::ProfileReadPass pass;
    std::vector<char> ignored(8);
    pass.read(section, "other", "", ignored.data(), 8, FuzzFile().c_str());
    for (std::uint32_t size : {1u, 2u, 3u, 8u, 511u, static_cast<std::uint32_t>(inputSize + 16)}) {
        const std::string cut = Read(section, key, size);
        Check(full.compare(0, cut.size(), cut) == 0 && cut.size() == std::min<std::size_t>(full.size(), size - 1),
              "a small buffer does not get a prefix of the value");
        std::vector<char> buffer(size);
        const std::uint32_t n = pass.read(section, key, "dflt", buffer.data(), size, FuzzFile().c_str());
        Check(std::string(buffer.data(), n) == cut, "a pass reads otherwise than the file");
    }
    return full;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)tobarin::Val(input);

    std::FILE* out = std::fopen(FuzzFile().c_str(), "wb");
    if (out == nullptr) std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    // A UTF-16 file reads as UTF-8, up to three bytes for two of the file.
    const std::size_t room = size * 2;
    const std::string hit = ReadAllSizes("DATA", "HIT", room);
    const std::string best = ReadAllSizes("data", "mhit", room);
    ReadAllSizes("", "", room);
    (void)tobarin::Val(hit);
    (void)tobarin::Val(best);

    // A value taken from the input itself: any bytes up to a line end or NUL.
    std::string value(input.substr(0, std::min<std::size_t>(size, 40)));
    value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
    // A UTF-16 file holds text, not bytes: its values are written as ASCII here.
    const bool utf16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    if (utf16) {
        for (char& c : value) c = static_cast<unsigned char>(c) < 0x80 ? c : '?';
    }
    const std::size_t after = room + value.size() * 2 + 4;
    Check(tobarin::WritePrivateProfileStringA("DATA", "HIT", value.c_str(), FuzzFile().c_str()), "write refused");
    Check(ReadAllSizes("DATA", "HIT", after) == value, "written value does not read back");
    Check(ReadAllSizes("DATA", "MHIT", after) == best, "another key changed");

    // Both keys again in one replace; a value with a CR or NUL inside cannot be written back whole.
    if (best.find_first_of(std::string_view("\r\0", 2)) == std::string::npos) {
        Check(tobarin::WriteProfileStrings({{"DATA", "HIT", value}, {"DATA", "MHIT", best}}, FuzzFile().c_str()),
              "batch refused");
        Check(ReadAllSizes("DATA", "HIT", after + best.size() * 2) == value, "a batch lost a value");
        Check(ReadAllSizes("DATA", "MHIT", after + best.size() * 2) == best, "a batch changed a value it rewrote");
    }

    Check(tobarin::WritePrivateProfileStringA("DATA", "HIT", nullptr, FuzzFile().c_str()), "removal refused");
    Check(ReadAllSizes("DATA", "MHIT", after + best.size() * 2) == best, "removal changed another key");
    return 0;
}
