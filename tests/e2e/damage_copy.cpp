// A damaged copy of a file, as the import sweep feeds the tools: cut short, with bits flipped, or
// with a run of bytes patched to values that readers take for huge counts or sizes. The same
// seed gives the same damage.
// Usage: quorvex-damage-copy IN OUT truncate|flip|patch SEED
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

// What a length, a count or an offset must not be trusted to be, in binary and in text.
const std::string kPatches[] = {
    std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8),
    std::string("\x00\x00\x00\x00", 4),
    std::string("\xff\xff\xff\x7f", 4),
    std::string("\x00\x00\x00\x80", 4),
    "99999999999",
    "-1",
    "1e38",
    "nan",
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: quorvex-damage-copy IN OUT truncate|flip|patch SEED\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
        std::fprintf(stderr, "quorvex-damage-copy: cannot read %s\n", argv[1]);
        return 1;
    }
    std::mt19937_64 random(std::strtoull(argv[4], nullptr, 10));
    auto below = [&](std::size_t n) { return n ? std::size_t(random() % n) : 0; };
    const std::string kind = argv[3];
    if (kind == "truncate") {
        bytes.resize(bytes.size() * (1 + below(97)) / 100);
    } else if (kind == "flip") {
        for (std::size_t n = 1 + below(8); n > 0 && !bytes.empty(); --n)
            bytes[below(bytes.size())] ^= char(1u << below(8));
    } else if (kind == "patch") {
        for (std::size_t n = 1 + below(3); n > 0; --n) {
            const std::string& patch = kPatches[below(std::size(kPatches))];
            const std::size_t at = below(bytes.size());
            bytes.replace(at, std::min(patch.size(), bytes.size() - at), patch);
        }
    } else {
        std::fprintf(stderr, "quorvex-damage-copy: no damage called %s\n", argv[3]);
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (out.fail()) {
        std::fprintf(stderr, "quorvex-damage-copy: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
