/*
 * Scans a model's text, without building anything from it, to decide whether the engine can take
 * it unchanged. IsEngineForm walks the OBJ through one Lines reader; an mtllib line sends
 * engineLibrary through the named library with a second reader, and dxt1File looks into the header
 * of each texture named there. The first statement that does not fit ends the scan with false.
 */
#include "tools/view/engine_form.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "tools/common/regular_file.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kLongestLine = 255;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool startsWith(const std::string& line, const char* word) { return line.rfind(word, 0) == 0; }

// The first word after the statement's keyword.
std::string argument(const std::string& line) {
    // With no blank in the line both searches give npos, so the result is empty. A name ends at
    // its first blank: "mtllib my cube.mtl" gives "my".
    size_t start = line.find_first_not_of(" \t", line.find_first_of(" \t"));
    if (start == std::string::npos) return "";
    size_t end = line.find_first_of(" \t\r", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The lines of a regular file, each of at most kLongestLine characters (a longer one ends them).
class Lines {
public:
    explicit Lines(const fs::path& path) {
        std::string error;
        file_ = OpenRegularStream(path, error);
    }
    ~Lines() {
        if (file_) std::fclose(file_);
    }
    // The destructor closes file_, so a copy would close the same stream twice.
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;

    bool opened() const { return file_ != nullptr; }
    bool tooLong() const { return tooLong_; }
    bool next(std::string& line) {
        // Room for 255 characters, the newline and the terminator. A 256th character leaves no
        // newline in the buffer before the end of the file, which sets tooLong_; a last line
        // without a newline passes because feof is already set.
        char buffer[kLongestLine + 2];
        if (!file_ || tooLong_ || !std::fgets(buffer, sizeof buffer, file_)) return false;
        size_t n = std::strlen(buffer);
        if (n > 0 && buffer[n - 1] == '\n')
            --n;
        else if (!std::feof(file_))
            return !(tooLong_ = true);
        line.assign(buffer, n);
        return true;
    }

private:
    std::FILE* file_ = nullptr;
    bool tooLong_ = false;
};

int corners(const std::string& line) {
    int corners = 0;
    bool inWord = false;
    // Starts after the keyword's letter and counts the steps from blank to word: "f 1/1 2/2 3/3 #
    // top" gives 3, "f 1 2 3 4" gives 4. '\r' is blank so that CRLF lines do not gain a corner.
    for (size_t i = 1; i < line.size() && line[i] != '#'; ++i) {
        bool blank = line[i] == ' ' || line[i] == '\t' || line[i] == '\r';
        corners += !blank && !inWord;
        inWord = !blank;
    }
    return corners;
}

// A DDS file of DXT1 blocks, the only kind the engine reads.
bool dxt1File(const fs::path& path) {
    std::string error;
    std::FILE* file = OpenRegularStream(path, error);
    if (!file) return false;
    char header[128] = {};
    const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    return read && std::string(header, 4) == "DDS " && std::string(header + 84, 4) == "DXT1";
}

// Only the engine's texture statements, each naming a DXT1 DDS file beside the model (the
// engine takes texture names relative to the model's folder); counts the colour ones.
bool engineLibrary(const fs::path& path, const fs::path& folder, int& colourTextures) {
    Lines file(path);
    if (!file.opened()) return false;
    std::string line;
    while (file.next(line)) {
        const std::string folded = lower(line);
        // Looked for in folded case, then compared exactly below, so that "map_kd" is refused
        // rather than passed over as no texture.
        bool texture = startsWith(folded, "map_") || startsWith(folded, "bump") || startsWith(folded, "disp") ||
                       startsWith(folded, "decal") || startsWith(folded, "refl") || startsWith(folded, "norm");
        if (!texture) continue;
        if (!startsWith(line, "map_Kd") && !startsWith(line, "map_Kn")) return false;
        if (!dxt1File(folder / argument(line))) return false;
        colourTextures += startsWith(line, "map_Kd");
    }
    // next() also returns false at a line that is too long, so the end of the loop alone does not
    // mean that the whole file was read.
    return !file.tooLong();
}

}  // namespace

bool IsEngineForm(const fs::path& file) {
    if (lower(file.extension().string()) != ".obj") return false;
    Lines model(file);
    if (!model.opened()) return false;
    int libraries = 0, colourTextures = 0;
    std::string line;
    while (model.next(line)) {
        // An empty line is no trouble: line[0] is then the string's '\0'.
        if (line[0] == 'f' && corners(line) != 3) return false;
        if (startsWith(line, "mtllib")) {
            // Textures are sought from the model's folder even when the library lies in a
            // subfolder. The count of colour textures runs on over all the libraries.
            if (!engineLibrary(file.parent_path() / argument(line), file.parent_path(), colourTextures)) return false;
            ++libraries;
        }
    }
    return !model.tooLong() && libraries > 0 && colourTextures > 0;
}
