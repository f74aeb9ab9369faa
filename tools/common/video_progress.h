// Progress of a long recording on the terminal: frames done and the time left, on one line that
// is rewritten, and only when standard error is a terminal.
#pragma once
#include <chrono>
#include <cstdint>

class VideoProgress {
public:
    explicit VideoProgress(int64_t frames);
    ~VideoProgress();  // clears the line
    void Done(int64_t frames);

private:
    int64_t total_;
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};
