// The demo's own scene, on the pictures its window shows, with a clock of our own that steps a
// quarter of the light's period (78540 us) a frame: the model stays in the middle and turns at
// 2 radians a second (the same picture after pi seconds, other pictures in between), and its
// brightness follows the flickering light (brighter at intensity 1.5 than at 1.3 either side).
// Usage: quorvex-scene-check, run in the demo's data folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/e2e/clear_colour.h"
#include "tests/e2e/stepped_demo.h"

namespace {

using e2e::Channel;
using e2e::IsClearColour;
using e2e::Picture;

constexpr int64_t kStep = 78540;   // microseconds a frame: a quarter of the light's period
constexpr int kTurn = 40;          // frames in one turn: 40 steps are pi seconds
constexpr int kFrames = kTurn + 6; // frames whose pictures are looked at


struct Look {
    double area = 0;       // share of the picture the model covers
    double centreX = 0;    // its centroid, as shares of the width and height
    double centreY = 0;
    double brightness = 0; // mean of r + g + b over the model
};

Look lookAt(const Picture& picture) {
    Look look;
    double count = 0, sumX = 0, sumY = 0, light = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            uint32_t p = picture.pixels[size_t(y) * picture.width + x];
            if (IsClearColour(p)) continue;
            ++count;
            sumX += x;
            sumY += y;
            light += Channel(p, 16) + Channel(p, 8) + Channel(p, 0);
        }
    }
    if (count == 0) return look;
    look.area = count / (double(picture.width) * picture.height);
    look.centreX = sumX / count / picture.width;
    look.centreY = sumY / count / picture.height;
    look.brightness = light / count;
    return look;
}

// How much of the model looks different in the other picture: its pixels (in either picture)
// that the other shows clearly otherwise, as a share of them.
double change(const Picture& a, const Picture& b) {
    double model = 0, differ = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        uint32_t p = a.pixels[i], q = b.pixels[i];
        if (IsClearColour(p) && IsClearColour(q)) continue;
        ++model;
        int distance = 0;
        for (int shift : {16, 8, 0}) distance += std::abs(Channel(p, shift) - Channel(q, shift));
        differ += distance > 48;
    }
    return model > 0 ? differ / model : 0.0;
}

}  // namespace

int main() {
    const std::vector<Picture> shown = e2e::RunSteppedDemo(kStep, kFrames);

    if (shown.size() < size_t(kFrames + 1)) {
        std::fprintf(stderr, "%zu pictures shown, wanted %d\n", shown.size(), kFrames + 1);
        return 1;
    }
    int failures = 0;
    auto fail = [&](const char* what, int frame, double value) {
        std::fprintf(stderr, "frame %d: %s (%.4f)\n", frame, what, value);
        ++failures;
    };
    // Frame f's drawing is shown[f]; it was drawn (f - 1) steps after launch.
    std::vector<Look> looks(kFrames + 1);
    for (int f = 1; f <= kFrames; ++f) {
        looks[f] = lookAt(shown[f]);
        if (looks[f].area < 0.02) fail("the model is hardly there", f, looks[f].area);
        if (std::abs(looks[f].centreX - 0.5) > 0.1) fail("the model is off the middle across", f, looks[f].centreX);
        if (std::abs(looks[f].centreY - 0.5) > 0.15) fail("the model is off the middle down", f, looks[f].centreY);
    }
    // Turning: a whole turn gives the same picture, a quarter and a half turn other ones.
    // Both frames compared follow frames already drawn: a frame's depths stay behind for the one
    // two frames on, which the first frames lack.
    double worstRepeat = 0, leastChange = 1;
    for (int f = 3; f + kTurn <= kFrames; ++f) {
        worstRepeat = std::max(worstRepeat, change(shown[f], shown[f + kTurn]));
        for (int part : {kTurn / 4, kTurn / 2}) leastChange = std::min(leastChange, change(shown[f], shown[f + part]));
    }
    if (worstRepeat > 0.02) fail("the picture after a whole turn differs", 0, worstRepeat);
    if (leastChange < 0.2) fail("the model hardly changes over a quarter or half turn", 0, leastChange);
    // The light: 1.5, 1.4, 1.3, 1.4, ... over the frames. Against the mean of the frames two
    // steps either side, the turning's share of the brightness nearly cancels; the light's does not.
    double brighter = 1e9, darker = -1e9;
    for (int f = 3; f + 2 <= kFrames; ++f) {
        int quarter = (f - 1) % 4;
        if (quarter % 2 == 1) continue;
        double excess = looks[f].brightness - (looks[f - 2].brightness + looks[f + 2].brightness) / 2;
        if (quarter == 0) brighter = std::min(brighter, excess);
        if (quarter == 2) darker = std::max(darker, excess);
    }
    if (brighter <= 0) fail("a frame at intensity 1.5 is not brighter than those at 1.3 beside it", 0, brighter);
    if (darker >= 0) fail("a frame at intensity 1.3 is not darker than those at 1.5 beside it", 0, darker);
    std::printf("scene: area %.3f, whole turn differs by %.4f, quarter or half turn by at least %.4f, "
                "brightness at 1.5 above its neighbours by at least %.2f, at 1.3 below by at least %.2f (of 765)\n",
                looks[1].area, worstRepeat, leastChange, brighter, -darker);
    return failures == 0 ? 0 : 1;
}
