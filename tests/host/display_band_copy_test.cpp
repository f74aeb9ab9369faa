// A frame copied in bands: every row exactly once, however many bands and rows, and copy after
// copy without a helper late for one touching the next.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "host/display/band_copy.h"
#include "host/raster/settings.h"

namespace {

TEST(BandCopy, EveryRowOnceForAnyCountOfBandsAndRows) {
    for (unsigned bands : {1u, 2u, 4u, 7u}) {
        host::display::BandCopy copy(bands);
        for (int rows : {0, 1, 3, 4, 5, 1080, 2161}) {
            // Atomic because bands may run on different threads.
            std::vector<std::atomic<int>> seen(size_t(rows) + 1);
            copy.Run(rows, [&](int first, int count) {
                ASSERT_GE(first, 0);
                // A band is never empty, so with 0 rows the callback must not run, and with 3 rows
                // and 7 bands at most 3 bands get work.
                ASSERT_GT(count, 0);
                ASSERT_LE(first + count, rows);
                for (int row = first; row < first + count; ++row) seen[size_t(row)].fetch_add(1);
            });
            for (int row = 0; row < rows; ++row)
                ASSERT_EQ(seen[size_t(row)].load(), 1) << bands << " bands, row " << row << " of " << rows;
        }
    }
}

TEST(BandCopy, CopiesInTurnEachSeeOnlyTheirOwnWork) {
    host::display::BandCopy copy(4);
    std::vector<int> pixels(64);
    for (int round = 1; round <= 2000; ++round) {
        // Run must return only when every band is done. A helper still busy from an earlier round
        // would write into the next one, or use a callback that is gone.
        copy.Run(64, [&](int first, int count) {
            for (int row = first; row < first + count; ++row) pixels[size_t(row)] = round;
        });
        for (int row = 0; row < 64; ++row) ASSERT_EQ(pixels[size_t(row)], round) << "round " << round;
    }
}

TEST(BandCopy, OnlyLargeCopiesAreSplitAndOnlyWithCoresToSpare) {
    EXPECT_EQ(host::display::BandsFor(640 * 480 * 4), 1u);
    // About 33 MB against the 1.2 MB above: the large frame is split exactly when more than one
    // core is allowed.
    EXPECT_EQ(host::display::BandsFor(size_t(3840) * 2160 * 4) > 1, host::raster::AllowedCores() > 1);
}

}  // namespace
