// Makes the disk look full to this process for as long as the object lives: files may not grow past
// a size, and a write past it fails with EFBIG instead of raising SIGXFSZ. 0 leaves the limit alone.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace tobarin::test_support {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        if (bytes > 0) {
            rlimit limit = old_;
            limit.rlim_cur = bytes;
            applied_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when a limit was asked for and the system refused it.
    bool applied() const { return applied_; }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
    bool applied_ = true;
};

}  // namespace tobarin::test_support
