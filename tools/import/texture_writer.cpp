/*
 * Turns the pictures and plain colours of materials into DDS files in the staged folder and hands
 * back their names. colourOf() and normalOf() try the material's pictures through fromPicture()
 * and fall back to a plain texture; both paths end in once(), which writes a file the first time
 * its stem is asked for. An empty result from fromPicture() can mean an unreadable picture or a
 * failed write, and the callers tell them apart by the folder's failure().
 */
#include "tools/import/texture_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/common/dds_writer.h"
#include "tools/common/mipmap.h"
#include "tools/common/vec3.h"
#include "tools/import/safe_names.h"
#include "tools/import/texture_bake.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<float, 3> kWhite{1.0f, 1.0f, 1.0f};

// DXT1 in the engine's four-colour blocks keeps no transparency.
bool hasSeeThroughTexels(const Image& picture) {
    // Starts at 3 and steps by 4 to look at alpha alone; 128 and above counts as opaque.
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
        if (picture.rgba[i] < 128) return true;
    return false;
}

// Each channel is clamped and rounded to a byte: 1, 0.5, 0 gives "ff8000". Colours that round to
// the same bytes therefore share one file name.
std::string hex(const std::array<float, 3>& colour) {
    char text[8];
    auto byte = [](float c) { return int(std::lround(clamp01(c) * 255)) & 0xff; };
    std::snprintf(text, sizeof text, "%02x%02x%02x", byte(colour[0]), byte(colour[1]), byte(colour[2]));
    return text;
}

Image tinted(Image picture, const std::array<float, 3>& tint) {
    // Scales the stored bytes and leaves alpha alone: 200 under a tint of 0.5 becomes 100.
    // Clamping the tint keeps the product within a byte.
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            picture.rgba[i + c] = std::uint8_t(std::lround(picture.rgba[i + c] * clamp01(tint[c])));
    return picture;
}

std::string colourDds(const Image& image) { return ddsBytes(colourMipChain(image), kPerceptualWeights); }

std::string normalDds(const Image& image) { return ddsBytes(normalMipChain(image), kUniformWeights); }

// Texture files are named after the picture's file, read with backslashes as separators.
std::string pictureStem(int index, const std::string& label) {
    // With index 3, "maps\wood.png" gives "t3_wood". The index keeps apart pictures from different
    // folders that have the same file name.
    std::string portable = label;
    std::replace(portable.begin(), portable.end(), '\\', '/');
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "t%d_", index);
    return prefix + SafeName(fs::path(portable).stem().string(), 24, "picture");
}

}  // namespace

TextureWriter::TextureWriter(StagedFolder& folder, const Model& model, const ImportOptions& options,
                             ImportReport& report)
    : folder_(folder), model_(model), options_(options), report_(report) {}

std::optional<std::string> TextureWriter::colourOf(const ModelMaterial& material) {
    if (material.colourPicture >= 0)
        if (auto name = fromPicture(material.colourPicture, Use::Colour, material.tint)) return name;
    // A picture that could not be written fails the import; only one that could not be read
    // gives way to the plain colour.
    if (!folder_.failure().empty()) return std::nullopt;
    // The plain colour is written without the tint, which applies to pictures only.
    return once("colour_" + hex(material.colour), [&] { return colourDds(PlainColour(material.colour)); });
}

std::optional<std::string> TextureWriter::normalOf(const ModelMaterial& material) {
    if (material.normalPicture >= 0)
        if (auto name = fromPicture(material.normalPicture, Use::Normals, kWhite)) return name;
    // A normal map that could not be read lets the height map have its turn, but after a failed
    // write nothing more is tried.
    if (material.heightPicture >= 0 && folder_.failure().empty())
        if (auto name = fromPicture(material.heightPicture, Use::Heights, kWhite)) return name;
    if (!folder_.failure().empty()) return std::nullopt;
    return once("flat_normal", [] { return normalDds(FlatNormals()); });
}

// Runs make() only for a stem not yet known, so the mip chain and compression are done once. The
// name is remembered only after the write succeeded, which keeps written() a count of real files.
template <typename Make>
std::optional<std::string> TextureWriter::once(const std::string& stem, Make make) {
    auto known = names_.find(stem);
    if (known != names_.end()) return known->second;
    const std::string name = stem + ".dds";
    if (!folder_.write(name, make())) return std::nullopt;
    return names_[stem] = name;
}

std::optional<std::string> TextureWriter::fromPicture(int index, Use use, const std::array<float, 3>& tint) {
    const PictureSource& source = model_.pictures[std::size_t(index)];
    // Use and tint are part of the stem, since each changes the texels: picture 2, "bark.png",
    // tinted 1, 0.5, 0.5 becomes "t2_bark_xff8080".
    const std::string stem = pictureStem(index, source.label) + (use == Use::Colour ? "" : "_normal") +
                             (tint == kWhite ? "" : "_x" + hex(tint));
    // Looked up before the resampling below, which once() alone would not spare.
    if (names_.count(stem)) return names_[stem];
    // Kept by picture, not by stem, so an unreadable picture is reported once however many
    // materials and uses name it.
    if (refused_.count(index)) return std::nullopt;
    report_.progress("texture " + std::to_string(++made_) + ": " + source.label);
    // Decoded by the reader: the texels, or why there are none.
    if (!source.unreadable.empty() || source.pixels.rgba.empty()) {
        refused_.insert(index);
        report_.leaveOut("unreadable pictures");
        report_.note("unreadable picture " + source.label + ": " + source.unreadable + " (a plain texture instead)");
        return std::nullopt;
    }
    if (use == Use::Colour && hasSeeThroughTexels(source.pixels)) report_.leaveOut("see-through texels (drawn opaque)");
    const Image fitted = FitToPowersOfTwo(source.pixels, options_.largestTexture, use == Use::Colour);
    return once(stem, [&] {
        // The lambda may hold fitted by reference because once() calls it before returning.
        // Heights that already look like a normal map are written as they are.
        if (use == Use::Colour) return colourDds(tint == kWhite ? fitted : tinted(fitted, tint));
        return normalDds(use == Use::Heights && !LooksLikeNormalMap(fitted) ? NormalsFromHeights(fitted) : fitted);
    });
}
