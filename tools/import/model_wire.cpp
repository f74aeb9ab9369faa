/*
 * Turns a reader's results into a string of bytes and back. Writer appends raw values, lengths and
 * texts; encodeModel and EncodeResults set the order of the fields, and decodeModel and
 * DecodeResults take them in the same order, so a field added on one side has to be added at the
 * same place on the other. Values travel in the memory layout of the machine, which suits two
 * processes of one build. Reader keeps a position and one failure flag: after a failed read,
 * further reads give zeros or empty texts, so a check may come later, as long as it comes before
 * the results are returned.
 */
#include "tools/import/model_wire.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "tools/import/picture_decode.h"

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'X', 'R', 'E', 'A', 'D', '1'};
constexpr char kEnd[4] = {'E', 'N', 'D', '1'};
constexpr std::uint32_t kLongestText = 1 << 16;
// Lists of records (groups, materials, pictures, lines) hold no more, so that a count cannot
// ask for many times the bytes that came.
constexpr std::uint64_t kMostItems = 1 << 20;
// Counts of what was left out stay far from overflowing as the importer adds its own.
constexpr std::int32_t kMostCount = 1 << 30;

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    template <typename T>
    void put(const T& value) {
        // A string or a vector must not pass here, since the bytes of the object itself hold
        // pointers into this process; those go through text and texts.
        static_assert(std::is_trivially_copyable_v<T>);
        out_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void bytes(const void* data, std::size_t count) { out_.append(static_cast<const char*>(data), count); }
    void text(const std::string& s) {
        // Cut to the length that Reader::text accepts, as one byte more would make the whole
        // record fail.
        const std::string cut = s.substr(0, kLongestText);
        put(std::uint32_t(cut.size()));
        bytes(cut.data(), cut.size());
    }
    void texts(const std::vector<std::string>& list) {
        put(std::uint64_t(list.size()));
        for (const std::string& s : list) text(s);
    }

private:
    std::string& out_;
};

// Every read checked against the bytes left; the first failure sticks.
class Reader {
public:
    explicit Reader(const std::string& in) : in_(in) {}
    bool ok() const { return ok_; }
    bool fail() { return ok_ = false; }
    bool atEnd() const { return at_ == in_.size(); }

    template <typename T>
    T get() {
        // Zeros are what the caller gets after a failure. The value is copied out with memcpy
        // because it may start at any offset: after the one-byte hasUv, for one, nothing is
        // aligned.
        T value{};
        if (fits(1, sizeof value)) std::memcpy(&value, in_.data() + at_, sizeof value), at_ += sizeof value;
        return value;
    }
    // A count of values of `size` bytes each that the rest of the bytes can hold.
    std::size_t count(std::size_t size) {
        const std::uint64_t n = get<std::uint64_t>();
        // Zero on failure, so that a caller's resize leaves an empty list instead of following a
        // bad number.
        return fits(n, size) ? std::size_t(n) : 0;
    }
    // A count of records of at least `size` bytes each.
    std::size_t items(std::size_t size) {
        const std::uint64_t n = get<std::uint64_t>();
        if (n > kMostItems) return fail(), 0;
        return fits(n, size) ? std::size_t(n) : 0;
    }
    void bytes(void* to, std::size_t count) {
        if (fits(count, 1)) std::memcpy(to, in_.data() + at_, count), at_ += count;
    }
    std::string text() {
        const std::uint32_t n = get<std::uint32_t>();
        if (n > kLongestText || !fits(n, 1)) return fail(), "";
        std::string s = in_.substr(at_, n);
        at_ += n;
        return s;
    }
    // Shown to the user: one line of printable characters.
    std::string line() { return Printable(text()); }
    std::vector<std::string> lines() {
        std::vector<std::string> list(items(4));
        for (std::string& s : list) s = line();
        return list;
    }
    bool magic(const char* want, std::size_t size) {
        if (!fits(size, 1) || std::memcmp(in_.data() + at_, want, size) != 0) return fail();
        at_ += size;
        return true;
    }

private:
    bool fits(std::uint64_t n, std::size_t size) {
        // Divides rather than multiplies, as n * size could wrap round. With 100 bytes left and
        // vertices of 32 bytes, 100 / 32 gives 3, so a count of 4 fails. at_ never passes the end,
        // so the subtraction cannot wrap either.
        if (ok_ && size > 0 && n <= (in_.size() - at_) / size) return true;
        return fail();
    }

    const std::string& in_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

bool finite(const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

bool unit(const std::array<float, 3>& colour) {
    // The range is tested and then negated so that NaN, for which both comparisons are false, is
    // refused too.
    for (float c : colour)
        if (!(c >= 0 && c <= 1)) return false;
    return true;
}

void encodeModel(const Model& model, Writer& out) {
    out.put(std::uint64_t(model.groups.size()));
    for (const TriangleGroup& g : model.groups) {
        out.put(std::int32_t(g.material));
        out.put(std::uint8_t(g.hasUv));
        out.put(std::uint64_t(g.vertices.size()));
        for (const ModelVertex& v : g.vertices) out.put(v);
        // Twelve bytes a triangle, in one block; decodeModel refuses a group that has none.
        out.put(std::uint64_t(g.triangles.size()));
        out.bytes(g.triangles.data(), g.triangles.size() * sizeof g.triangles[0]);
    }
    out.put(std::uint64_t(model.materials.size()));
    for (const ModelMaterial& m : model.materials) {
        out.text(m.name);
        out.put(m.colour);
        out.put(m.tint);
        for (int picture : {m.colourPicture, m.heightPicture, m.normalPicture}) out.put(std::int32_t(picture));
        out.put(std::uint8_t(m.twoSided));
    }
    out.put(std::uint64_t(model.pictures.size()));
    for (const PictureSource& p : model.pictures) {
        out.text(p.label);
        out.text(p.path);
        out.text(p.unreadable);
        out.put(std::int32_t(p.pixels.width));
        out.put(std::int32_t(p.pixels.height));
        // No length goes ahead of the texels: decodeModel works it out from the sides, so rgba
        // must have exactly the size that Image(width, height) gives it.
        out.bytes(p.pixels.rgba.data(), p.pixels.rgba.size());
    }
    out.texts(model.files);
}

bool decodeModel(Reader& in, Model& model) {
    // 21 is the least a group takes: 4 bytes of material, 1 of hasUv and two counts of 8. It has
    // to change when the fields do.
    model.groups.resize(in.items(21));
    for (TriangleGroup& g : model.groups) {
        g.material = in.get<std::int32_t>();
        const std::uint8_t hasUv = in.get<std::uint8_t>();
        // Read as a byte and checked first, since only 0 and 1 stand for a bool that encodeModel
        // wrote.
        if (hasUv > 1) return in.fail();
        g.hasUv = hasUv;
        g.vertices.resize(in.count(sizeof(ModelVertex)));
        for (ModelVertex& v : g.vertices) {
            v = in.get<ModelVertex>();
            if (!finite(v.position.data(), 3) || !finite(v.normal.data(), 3) || !finite(v.uv.data(), 2))
                return in.fail();
        }
        g.triangles.resize(in.count(sizeof g.triangles[0]));
        if (g.triangles.empty()) return in.fail();  // as the reader makes its groups
        in.bytes(g.triangles.data(), g.triangles.size() * sizeof g.triangles[0]);
        // With 3 vertices, corner 2 passes and corner 3 fails; a group with triangles but no
        // vertices fails at its first corner.
        for (const auto& t : g.triangles)
            for (std::uint32_t c : t)
                if (c >= g.vertices.size()) return in.fail();
    }
    // At least 4 bytes for the length of the name, 24 for the two colours, 12 for the three
    // indices and 1 for the flag.
    model.materials.resize(in.items(41));
    for (ModelMaterial& m : model.materials) {
        m.name = in.text();
        m.colour = in.get<std::array<float, 3>>();
        m.tint = in.get<std::array<float, 3>>();
        m.colourPicture = in.get<std::int32_t>();
        m.heightPicture = in.get<std::int32_t>();
        m.normalPicture = in.get<std::int32_t>();
        const std::uint8_t twoSided = in.get<std::uint8_t>();
        if (twoSided > 1 || !unit(m.colour) || !unit(m.tint)) return in.fail();
        m.twoSided = twoSided;
    }
    // Three text lengths and two sides, 4 bytes each.
    model.pictures.resize(in.items(20));
    for (PictureSource& p : model.pictures) {
        p.label = in.line();
        p.path = in.text();
        p.unreadable = in.line();
        const std::int32_t width = in.get<std::int32_t>(), height = in.get<std::int32_t>();
        // Each picture either decoded, of sides the decoder allows, or with the reason it is not.
        const bool decoded = width > 0 && width <= kLargestPictureSide && height > 0 && height <= kLargestPictureSide;
        // Refuses both contradictions: texels together with a reason, and neither of the two. A
        // picture that was not decoded must say 0x0, so 9000x10 fails even with a reason.
        if (decoded == !p.unreadable.empty() || (!decoded && (width != 0 || height != 0))) return in.fail();
        if (!decoded || !in.ok()) continue;
        p.pixels = Image(width, height);
        in.bytes(p.pixels.rgba.data(), p.pixels.rgba.size());
    }
    model.files = in.lines();
    if (!in.ok() || model.groups.empty()) return in.fail();
    // Only now are the lists known that the indices point into, as groups come ahead of materials
    // and materials ahead of pictures. A picture index may be -1, for none; a material index may
    // not.
    const int materials = int(model.materials.size()), pictures = int(model.pictures.size());
    for (const TriangleGroup& g : model.groups)
        if (g.material < 0 || g.material >= materials) return in.fail();
    for (const ModelMaterial& m : model.materials)
        for (int picture : {m.colourPicture, m.heightPicture, m.normalPicture})
            if (picture < -1 || picture >= pictures) return in.fail();
    return true;
}

}  // namespace

void EncodeResults(const ReaderResults& results, std::string& out) {
    Writer writer(out);
    writer.bytes(kMagic, sizeof kMagic);
    writer.put(results.verdict);
    writer.text(results.reason);
    // Other verdicts end after the reason: a refusal with the reason "bad" takes 8 + 1 + 4 + 3 + 4
    // = 20 bytes.
    if (results.verdict == ReaderVerdict::Read) {
        encodeModel(results.model, writer);
        writer.put(std::uint64_t(results.report.leftOut.size()));
        for (const auto& [what, count] : results.report.leftOut) {
            writer.text(what);
            writer.put(std::int32_t(count));
        }
        writer.texts(results.report.notFound);
        writer.texts(results.report.outside);
        writer.texts(results.report.notes);
    }
    writer.bytes(kEnd, sizeof kEnd);
}

std::optional<ReaderResults> DecodeResults(const std::string& bytes) {
    Reader in(bytes);
    ReaderResults results;
    // The result can be ignored because the failure sticks: the verdict then reads as 0, which is
    // Read, decodeModel fails and nothing is returned.
    in.magic(kMagic, sizeof kMagic);
    const auto verdict = in.get<std::uint8_t>();
    if (verdict > std::uint8_t(ReaderVerdict::OutOfMemory)) return std::nullopt;
    results.verdict = ReaderVerdict(verdict);
    results.reason = in.line();
    if (results.verdict == ReaderVerdict::Read) {
        if (!decodeModel(in, results.model)) return std::nullopt;
        for (std::size_t n = in.items(8); n > 0 && in.ok(); --n) {
            const std::string what = in.line();
            const std::int32_t count = in.get<std::int32_t>();
            // Each kind may come once, with a count from 1 to kMostCount. A failed read gives a
            // count of 0 and so ends here as well.
            if (count <= 0 || count > kMostCount || results.report.leftOut.count(what)) return std::nullopt;
            results.report.leftOut[what] = count;
        }
        results.report.notFound = in.lines();
        results.report.outside = in.lines();
        results.report.notes = in.lines();
    } else if (results.reason.empty()) {
        return std::nullopt;
    }
    in.magic(kEnd, sizeof kEnd);
    // Both tests are needed: ok() gathers the failures not looked at above, and atEnd() refuses
    // bytes after the end mark.
    if (!in.ok() || !in.atEnd()) return std::nullopt;
    return results;
}
