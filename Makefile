# make demo: install, build and run the demo. make check: build and run the unit tier, the
# tests for daily work. make test: install, build and run every test (unit, realtime, e2e),
# then the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, the tests of
# the threaded code built with ThreadSanitizer, and a minute of fuzzing for each loader and the audio process.
JOBS ?= $(shell nproc)

.PHONY: demo check test deps build build-asan build-tsan fuzz clean

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_SANITIZE=ON -DQUORVEX_BENCH=OFF
	cmake --build build-asan -j $(JOBS)

# Only the programs of the threaded code: exec's ports and tasks, the mixer, the rasterizer's
# workers, the audio process.
build-tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_SANITIZE_THREAD=ON -DQUORVEX_BENCH=OFF
	cmake --build build-tsan -j $(JOBS) --target test_host test_audio

# Without a display the demo runs headless; its music then goes to SDL's disk driver, as raw
# 16-bit stereo samples in build/run/quorvex-music.raw, unless SDL_AUDIODRIVER says otherwise.
demo: build
	cd build/run && if [ -z "$${DISPLAY}$${WAYLAND_DISPLAY}" ] && [ -z "$${SDL_AUDIODRIVER}" ]; then \
	  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=quorvex-music.raw ../bin/quorvex; else ../bin/quorvex; fi

check: build
	cd build && ctest -L unit --output-on-failure -j $(JOBS)

test: build build-asan build-tsan
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)
	cd build-tsan && ctest --output-on-failure -j $(JOBS)
	./scripts/fuzz.sh

fuzz: deps
	./scripts/fuzz.sh

clean:
	rm -rf build build-asan build-tsan build-fuzz
