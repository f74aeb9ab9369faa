// The output folder written as a whole or not at all: every file goes first into a fresh
// folder of the import's own inside it, each checked after it is closed, and only when all are
// written are they renamed into place. A rename replaces a link planted under the same name
// instead of writing through it; a failed import leaves the folder as it was (and takes away
// the folder itself if it made it).
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class StagedFolder {
public:
    explicit StagedFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    // Makes the folder where missing, and the stage in it; false with failure() set.
    bool open();
    // One file of the output by its name in the folder; false with failure() naming it.
    bool write(const std::string& name, const std::string& bytes);
    bool write(const std::string& name, const std::function<bool(std::FILE*)>& write);
    // Every file written into place.
    bool commit();

    const std::filesystem::path& folder() const { return folder_; }
    const std::string& failure() const { return failure_; }

private:
    bool fail(const std::string& what, int error);

    std::filesystem::path folder_, stage_;
    std::vector<std::string> names_;
    std::vector<std::filesystem::path> made_;  // the folders open() made, outermost first
    std::string failure_;
};
