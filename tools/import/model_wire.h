// The reader's results as its process hands them to the importer's: the model with every
// picture decoded, and what the reader's report found, in a plain binary form that the
// importer checks whole (sizes, indices, numbers) before it uses any of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/import/model.h"
#include "tools/import/report.h"

enum class ReaderVerdict : std::uint8_t { Read = 0, Refused = 1, OutOfMemory = 2 };

struct ReaderResults {
    ReaderVerdict verdict = ReaderVerdict::Refused;
    std::string reason;  // why it was refused, in one line
    Model model;
    ReportLines report;
};

// Appended to `out`; only the decoded pixels (or why not) of each picture are kept.
void EncodeResults(const ReaderResults& results, std::string& out);

// Nothing when `bytes` are not exactly one well-formed record: every count within the bytes,
// every index within its list, every number finite, every picture of the sides it says.
std::optional<ReaderResults> DecodeResults(const std::string& bytes);
