// Progress of a long recording on the terminal: frames done and the time left, on one line that
// is rewritten, and only when standard error is a terminal.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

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

// The line a recording ends with, kept until the program ends: the host sums up the display's
// frames as it goes, and this line comes after that. HoldLastLine before the display opens.
void HoldLastLine();
void SetLastLine(std::FILE* stream, const std::string& line);
