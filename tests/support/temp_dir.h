// A fresh folder for a test's files, removed with everything in it afterwards.
#pragma once
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file below the folder, making its parent folders; returns its full path.
    std::string write(const std::string& relative, const std::string& contents) const;

private:
    std::string path_;
};
