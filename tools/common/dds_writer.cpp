#include "tools/common/dds_writer.h"

#include <squish.h>
#include <cstdint>
#include <cstring>

#include "tools/common/parallel.h"

namespace {

void put32(std::string& out, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

int blocksAcross(int size) { return (size + 3) / 4; }

std::string header(int width, int height, int levelCount) {
    std::string h(128, '\0');
    std::memcpy(h.data(), "DDS ", 4);
    put32(h, 4, 124);
    put32(h, 8, 0x000A1007);  // caps | height | width | pixel format | mipmap count | linear size
    put32(h, 12, static_cast<std::uint32_t>(height));
    put32(h, 16, static_cast<std::uint32_t>(width));
    put32(h, 20, static_cast<std::uint32_t>(blocksAcross(width) * blocksAcross(height) * 8));
    put32(h, 28, static_cast<std::uint32_t>(levelCount));
    put32(h, 76, 32);
    put32(h, 80, 4);  // four-character code present
    std::memcpy(h.data() + 84, "DXT1", 4);
    put32(h, 108, 0x401008);  // complex | texture | mipmap
    return h;
}

struct Rgb {
    int r, g, b;
};

Rgb expand565(std::uint16_t c) {
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// Weighted squared error of a block against its source texels, per valid texel.
double blockError(const std::uint8_t* block, const std::uint8_t* rgba, int mask, const ChannelWeights& w) {
    std::uint8_t decoded[64];
    squish::Decompress(decoded, block, squish::kDxt1);
    double sum = 0;
    int count = 0;
    for (int k = 0; k < 16; ++k)
        if (mask & (1 << k)) {
            for (int c = 0; c < 3; ++c) {
                const double d = double(decoded[4 * k + c]) - rgba[4 * k + c];
                sum += w[c] * d * d;
            }
            ++count;
        }
    return count ? sum / count : 0;
}

void writeBlock(std::uint8_t* block, std::uint16_t c0, std::uint16_t c1, std::uint32_t indices) {
    block[0] = std::uint8_t(c0 & 0xFF);
    block[1] = std::uint8_t(c0 >> 8);
    block[2] = std::uint8_t(c1 & 0xFF);
    block[3] = std::uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i) block[4 + i] = std::uint8_t((indices >> (8 * i)) & 0xFF);
}

// The given endpoints in four-colour order, each texel taking its nearest palette entry.
void nearestIndices(std::uint8_t* block, std::uint16_t hiColour, std::uint16_t loColour, const std::uint8_t* rgba,
                    int mask, const ChannelWeights& w) {
    const Rgb hi = expand565(hiColour), lo = expand565(loColour);
    const Rgb palette[4] = {hi,
                            lo,
                            {(2 * hi.r + lo.r) / 3, (2 * hi.g + lo.g) / 3, (2 * hi.b + lo.b) / 3},
                            {(hi.r + 2 * lo.r) / 3, (hi.g + 2 * lo.g) / 3, (hi.b + 2 * lo.b) / 3}};
    std::uint32_t indices = 0;
    for (int k = 0; k < 16; ++k) {
        if (!(mask & (1 << k))) continue;
        const std::uint8_t* t = rgba + 4 * k;
        int best = 0;
        double bestError = 1e30;
        for (int e = 0; e < 4; ++e) {
            const double dr = t[0] - palette[e].r, dg = t[1] - palette[e].g, db = t[2] - palette[e].b;
            const double error = w[0] * dr * dr + w[1] * dg * dg + w[2] * db * db;
            if (error < bestError) {
                bestError = error;
                best = e;
            }
        }
        indices |= std::uint32_t(best) << (2 * k);
    }
    writeBlock(block, hiColour, loColour, indices);
}

// One colour for the whole block, its mean, as the first endpoint of a four-colour block.
void meanColour(std::uint8_t* block, const std::uint8_t* rgba, int mask) {
    int sum[3] = {0, 0, 0}, count = 0;
    for (int k = 0; k < 16; ++k)
        if (mask & (1 << k)) {
            for (int c = 0; c < 3; ++c) sum[c] += rgba[4 * k + c];
            ++count;
        }
    auto channel = [&](int c, int bits) { return (sum[c] * ((1 << bits) - 1) + count * 255 / 2) / (count * 255); };
    const auto colour = std::uint16_t((channel(0, 5) << 11) | (channel(1, 6) << 5) | channel(2, 5));
    if (colour == 0)
        writeBlock(block, 1, 0, 0x55555555u);  // black is the second endpoint
    else
        writeBlock(block, colour, std::uint16_t(colour - 1), 0);
}

// libsquish may pick the three-colour mode (first colour not above the second); the
// engine's own block decoder always reads four colours, so such blocks are re-expressed
// in four-colour mode, by the better of swapped endpoints and the block's mean colour.
void forceFourColours(std::uint8_t* block, const std::uint8_t* rgba, int mask, const ChannelWeights& w) {
    const std::uint16_t c0 = std::uint16_t(block[0] | (block[1] << 8));
    const std::uint16_t c1 = std::uint16_t(block[2] | (block[3] << 8));
    if (c0 > c1) return;
    if (c0 == c1) {
        std::memset(block + 4, 0, 4);  // every texel takes the single colour
        return;
    }
    std::uint8_t swapped[8], mean[8];
    nearestIndices(swapped, c1, c0, rgba, mask, w);
    meanColour(mean, rgba, mask);
    std::memcpy(block, blockError(swapped, rgba, mask, w) <= blockError(mean, rgba, mask, w) ? swapped : mean, 8);
}

std::string compressLevel(const Image& image, ChannelWeights weights) {
    // The fast fit is kept where it is already within about two levels per channel; the
    // slow cluster fit does the rest.
    const double goodEnough = 4.0 * (weights[0] + weights[1] + weights[2]);
    const int across = blocksAcross(image.width), down = blocksAcross(image.height);
    std::string blocks(std::size_t(across) * down * 8, '\0');
    parallelFor(down, [&](int by) {
        ChannelWeights metric = weights;
        for (int bx = 0; bx < across; ++bx) {
            std::uint8_t rgba[64] = {};
            int mask = 0;
            for (int k = 0; k < 16; ++k) {
                const int x = bx * 4 + k % 4, y = by * 4 + k / 4;
                if (x < image.width && y < image.height) {
                    std::memcpy(rgba + 4 * k, image.at(x, y), 4);
                    mask |= 1 << k;
                }
            }
            auto* block = reinterpret_cast<std::uint8_t*>(&blocks[(std::size_t(by) * across + bx) * 8]);
            squish::CompressMasked(rgba, mask, block, squish::kDxt1 | squish::kColourRangeFit, metric.data());
            forceFourColours(block, rgba, mask, weights);
            if (blockError(block, rgba, mask, weights) > goodEnough) {
                squish::CompressMasked(rgba, mask, block, squish::kDxt1 | squish::kColourClusterFit, metric.data());
                forceFourColours(block, rgba, mask, weights);
            }
        }
    });
    return blocks;
}

}  // namespace

std::string ddsBytes(const std::vector<Image>& levels, ChannelWeights weights) {
    std::string out = header(levels.front().width, levels.front().height, static_cast<int>(levels.size()));
    for (const Image& level : levels) out += compressLevel(level, weights);
    return out;
}
