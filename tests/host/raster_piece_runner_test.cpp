// Work in pieces: every piece exactly once, however many pieces and threads, and run after run
// without a helper late for one touching the next.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/raster/piece_runner.h"

namespace {

TEST(PieceRunner, EveryPieceOnceForAnyCountOfPiecesAndThreads) {
    for (unsigned threads : {1u, 2u, 4u, 7u}) {
        host::raster::PieceRunner runner(threads, host::FrameRole::Main);
        // Around the four-thread runner, 3, 4 and 5 are one piece fewer than threads, as many, and
        // one more. The same runner serves all six counts.
        for (uint32_t pieces : {0u, 1u, 3u, 4u, 5u, 1080u}) {
            std::vector<std::atomic<int>> seen(pieces);
            runner.Run(pieces, [&](uint32_t piece) {
                // With 0 pieces the counting loop below checks nothing, so this is what fails if
                // the callback runs at all: no unsigned piece is below 0.
                ASSERT_LT(piece, pieces);
                seen[piece].fetch_add(1);
            });
            for (uint32_t piece = 0; piece < pieces; ++piece)
                ASSERT_EQ(seen[piece].load(), 1) << threads << " threads, piece " << piece << " of " << pieces;
        }
    }
}

TEST(PieceRunner, RunsInTurnEachSeeOnlyTheirOwnWork) {
    host::raster::PieceRunner runner(4, host::FrameRole::Main);
    std::vector<int> rows(64);
    for (int round = 1; round <= 2000; ++round) {
        // Plain ints suffice, as each piece writes its own row. A row not yet written when Run
        // returns still holds round - 1.
        runner.Run(64, [&](uint32_t piece) { rows[piece] = round; });
        for (int row = 0; row < 64; ++row) ASSERT_EQ(rows[size_t(row)], round) << "round " << round;
    }
}

TEST(PieceRunner, CallersAtOnceEachGetAllTheirPieces) {
    host::raster::PieceRunner runner(4, host::FrameRole::Main);
    // A failed ASSERT returns from this lambda only, so the join below is still reached.
    auto caller = [&](std::vector<int>& rows) {
        for (int round = 1; round <= 500; ++round) {
            runner.Run(uint32_t(rows.size()), [&](uint32_t piece) { rows[piece] = round; });
            for (int value : rows) ASSERT_EQ(value, round);
        }
    };
    // Pieces 32 to 47 exist for second alone, so swapped counts would show.
    std::vector<int> first(32), second(48);
    std::thread other([&] { caller(second); });
    caller(first);
    other.join();
}

}  // namespace
