/*
 * Prints triangle groups and their materials as Wavefront text into files the caller has opened. A
 * group's vertices come ahead of its faces, so a face refers only to lines already written. Each
 * group's material must be an index within the list, and WriteMtl needs the same list for the
 * names to match.
 */
#include "tools/import/obj_text.h"

bool WriteObj(std::FILE* file, const std::string& library, const std::vector<TriangleGroup>& groups,
              const std::vector<WrittenMaterial>& materials) {
    std::fprintf(file, "%s\nmtllib %s\n", kImportMark, library.c_str());
    std::size_t base = 1;  // indices are one-based
    for (const TriangleGroup& g : groups) {
        for (const ModelVertex& v : g.vertices)
            std::fprintf(file, "v %.9g %.9g %.9g\n", v.position[0], v.position[1], v.position[2]);
        for (const ModelVertex& v : g.vertices) std::fprintf(file, "vt %.9g %.9g\n", v.uv[0], v.uv[1]);
        for (const ModelVertex& v : g.vertices)
            std::fprintf(file, "vn %.9g %.9g %.9g\n", v.normal[0], v.normal[1], v.normal[2]);
        std::fprintf(file, "usemtl %s\n", materials[std::size_t(g.material)].name.c_str());
        for (const auto& t : g.triangles) {
            const std::size_t a = base + t[0], b = base + t[1], c = base + t[2];
            std::fprintf(file, "f %zu/%zu/%zu %zu/%zu/%zu %zu/%zu/%zu\n", a, a, a, b, b, b, c, c, c);
        }
        // OBJ indices run on through the whole file: after groups of 4 and 3 vertices, base has
        // gone from 1 to 5 and then to 8.
        base += g.vertices.size();
    }
    // A stream's error flag sticks, so one look covers every print above; text still buffered
    // shows its errors only when flushed.
    return std::ferror(file) == 0;
}

bool WriteMtl(std::FILE* file, const std::vector<WrittenMaterial>& materials) {
    for (const WrittenMaterial& m : materials)
        std::fprintf(file, "newmtl %s\nKd %.4f %.4f %.4f\nmap_Kd %s\nmap_Kn %s\n\n", m.name.c_str(), m.colour[0],
                     m.colour[1], m.colour[2], m.colourTexture.c_str(), m.normalTexture.c_str());
    return std::ferror(file) == 0;
}
